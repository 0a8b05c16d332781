// The roulette on its own: which sector wins, what each prize gives, one spin at a time, and the
// shuffle of the roulette spots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "services/SuffleRoulette.hpp"
#include "services/rouletteMgr.hpp"
#include "stage/InGameMgr.hpp"

namespace {

using engine::SceneObject;

const std::vector<std::string> kPrizes = {"houseDiscount", "speedUp", "gainCash", "towerDiscount", "gainTime"};

// A HUD with a wheel two levels below its panel, and a stage controller that is never created:
// it only holds the prices the prizes change.
struct WheelRig {
    engine::World world;
    rouletteMgr* roulette = nullptr;
    InGameUIMgr* ui = nullptr;
    InGameMgr* stage = nullptr;
    SceneObject* panel = nullptr;
    std::vector<std::string> alarms;

    explicit WheelRig(const std::vector<std::string>& prizes = kPrizes) {
        world.events().set_sink([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "alarm") alarms.push_back(f["type"]);
        });
        SceneObject& dormant = world.create_object("DormantStage");
        dormant.set_active(false);
        stage = &dormant.add_component<InGameMgr>();
        GameFramework::gameMgr = stage;

        world.begin_build();
        SceneObject& hud = world.create_object("Hud");
        ui = &hud.add_component<InGameUIMgr>();
        roulette = &hud.add_component<rouletteMgr>();
        stage->uiCtr = ui;
        for (int i = 0; i < 4; ++i) ui->HousePayTexts.push_back(&Label(hud, "HousePayTexts"));
        for (int i = 0; i < 3; ++i) ui->TowerPayTexts.push_back(&Label(hud, "TowerPayTexts"));
        ui->InfoMsg = &hud.add_child("InfoMsg");
        ui->infoText = &Label(*ui->InfoMsg, "infoText");
        panel = &hud.add_child("roulettePanel");
        SceneObject& wheel = panel->add_child("Panel").add_child("wheel");
        for (auto& name : prizes) wheel.add_child(name).add_component<engine::Image>();
        roulette->wheel = &wheel;
        ui->roulettePanel = panel;
        world.end_build();
        roulette->Initialize();
    }
    ~WheelRig() { GameFramework::gameMgr = nullptr; }

    static engine::Label& Label(SceneObject& parent, const std::string& name) {
        return parent.add_child(name).add_component<engine::Label>();
    }
    void Seconds(double s) {
        for (int n = static_cast<int>(s * 60 + 0.5); n > 0; --n) world.frame(1.0 / 60);
    }
    int PrizeAt(float wheelDegrees) {
        roulette->wheel->set_local_rotation({0, 0, wheelDegrees});
        return roulette->ChoosePrize();
    }
};

TEST(StageRoulette, TheSectorNearestTheTopWins) {
    WheelRig five;
    // Centres 36, 108, 180, 252, 324 degrees counter-clockwise from the wheel's up; turning the
    // wheel clockwise by a centre brings that prize to the top.
    struct Case {
        float rotation;
        int prize;
    } cases[] = {{-36, 0}, {-108, 1},  {-180, 2}, {-252, 3}, {-324, 4}, {-70, 0},
                 {-73, 1}, {-1660, 3}, {0, 4},    {-72, 1},  {324, 0}};
    // 0 lies exactly between prizes 4 and 0 and -72 between 0 and 1: ties go to the later prize.
    for (const auto& c : cases) EXPECT_EQ(five.PrizeAt(c.rotation), c.prize) << "wheel at " << c.rotation;

    WheelRig seven({"a", "b", "c", "d", "e", "f", "g"});
    const float centres[] = {25.5f, 76.5f, 127.5f, 179.5f, 230.5f, 282.5f, 333.5f};  // sector 51, not even
    for (int i = 0; i < 7; ++i) EXPECT_EQ(seven.PrizeAt(-centres[i]), i) << "centre " << centres[i];

    WheelRig none(std::vector<std::string>{});
    EXPECT_EQ(none.roulette->ChoosePrize(), -1);
}

TEST(StageRoulette, EachPrizeAndItsAlarm) {
    WheelRig rig;
    SceneObject* wheel = rig.roulette->wheel;
    rig.roulette->Reward(wheel->find_child("houseDiscount"));
    EXPECT_EQ(rig.stage->HOUSE_PAYS, (std::array<int, 4>{250, 450, 950, 2450}));
    EXPECT_EQ(rig.ui->HousePayTexts[3]->text, "2450");
    rig.roulette->Reward(wheel->find_child("towerDiscount"));
    EXPECT_EQ(rig.stage->TOWER_PAYS, (std::array<int, 3>{400, 900, 1700}));
    EXPECT_EQ(rig.ui->TowerPayTexts[0]->text, "400");
    rig.roulette->Reward(wheel->find_child("gainTime"));
    EXPECT_EQ(rig.stage->MAX_PLAYTIME, 330);
    rig.roulette->Reward(&wheel->add_child("jackpot"));  // not a prize: nothing, no alarm
    EXPECT_EQ(rig.alarms, (std::vector<std::string>{"discount_house", "discount_tower", "add_playtime"}));
}

TEST(StageRoulette, DiscountsStopAtAPriceOfZero) {
    WheelRig rig;
    for (int i = 0; i < 7; ++i) rig.roulette->Reward(rig.roulette->wheel->find_child("houseDiscount"));
    EXPECT_EQ(rig.stage->HOUSE_PAYS, (std::array<int, 4>{0, 150, 650, 2150}));
    for (int i = 0; i < 6; ++i) rig.roulette->Reward(rig.roulette->wheel->find_child("towerDiscount"));
    EXPECT_EQ(rig.stage->TOWER_PAYS, (std::array<int, 3>{0, 400, 1200}));
    EXPECT_EQ(rig.ui->HousePayTexts[0]->text, "0");
}

TEST(StageRoulette, OneSpinAtATimeGivesOnePrize) {
    WheelRig rig;
    rig.panel->set_active(true);
    rig.world.set_time_scale(0);
    rig.roulette->Roll();
    rig.Seconds(1.5);
    EXPECT_TRUE(rig.roulette->IsRolling());
    const float timeLeft = rig.roulette->currentTime;
    rig.roulette->Roll();  // pressed again while the wheel turns: no new draw, no second routine
    EXPECT_EQ(rig.roulette->currentTime, timeLeft);
    rig.Seconds(10);  // longest spin: 1 + 3 + 1.25 + 1.5 seconds of real time
    EXPECT_FALSE(rig.roulette->IsRolling());
    EXPECT_EQ(rig.alarms.size(), 1u);
    EXPECT_FALSE(rig.panel->active_self());
    EXPECT_EQ(rig.world.time_scale(), 1);

    // The wheel ran 1625 to 3625 degrees and stopped where the chosen prize is on top.
    const float turned = -rig.roulette->wheel->local_rotation().z;
    EXPECT_GT(turned, 1600);
    EXPECT_LT(turned, 3650);

    rig.panel->set_active(true);
    rig.roulette->Roll();  // a later spin is a new spin
    rig.Seconds(10);
    EXPECT_EQ(rig.alarms.size(), 2u);
}

TEST(StageRoulette, ThirtyPercentOfTheSpotsRoundedDown) {
    for (auto [spots, on] : {std::pair{10, 3}, {3, 0}, {4, 1}, {7, 2}, {0, 0}}) {
        engine::World world;
        world.begin_build();
        SceneObject& root = world.create_object("RouletteSpots");
        for (int i = 0; i < spots; ++i) root.add_child("Roulette" + std::to_string(i)).set_active(false);
        auto& shuffle = root.add_component<SuffleRoulette>();
        world.end_build();
        int active = 0;
        for (auto& child : root.children()) active += child->active_self();
        EXPECT_EQ(active, on) << spots << " spots";
        EXPECT_EQ(shuffle.roulettes.size(), static_cast<size_t>(spots));
        for (int j = 0; j < on; ++j) EXPECT_TRUE(shuffle.roulettes[j]->active_self());
    }
}

}  // namespace
