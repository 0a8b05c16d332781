// The in-game HUD on its own: alarm texts in both languages and the message box's timing, the
// clock and counters, the action bar's orders and the pop-up panels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "stage/InGameMgr.hpp"

namespace {

using engine::SceneObject;

// A bare world with just a wired HUD, so a test drives the HUD directly and reads the labels,
// sprites and panels back. The stage is present as data only: its prices and its lists of standing
// houses. Each test builds its own rig, and only one may live at a time, because the rig sets a
// global stage pointer and its destructor clears it.
struct HudRig {
    engine::World world;
    InGameUIMgr* ui = nullptr;
    InGameMgr* stage = nullptr;  // never created: it holds the prices the rig pushes, as the stage does
    // Texts of the "alarm" events in the order they were emitted; other kinds of event are
    // dropped.
    std::vector<std::string> alarms;

    HudRig() {
        // The sink captures this, so the rig must stay at the same address for as long as its
        // world can emit events.
        world.events().set_sink([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "alarm") alarms.push_back(f["text"]);
        });
        SceneObject& dormant = world.create_object("DormantStage");
        // Deactivated before the component is added, so the stage manager is attached to an object
        // that is already inactive.
        dormant.set_active(false);
        stage = &dormant.add_component<InGameMgr>();
        // One list for each of the four house levels, with level n at index n - 1.
        stage->HouseActivePool.resize(4);
        GameFramework::gameMgr = stage;

        // The HUD's references are filled in between begin_build and end_build; the prices follow
        // only once the build is closed.
        world.begin_build();
        SceneObject& hud = world.create_object("Hud");
        ui = &hud.add_component<InGameUIMgr>();
        ui->InfoMsg = &hud.add_child("InfoMsg");
        // A child of InfoMsg, so hiding the box hides the text without clearing it.
        ui->infoText = &Label(*ui->InfoMsg, "infoText");
        ui->InfoMsg->set_active(false);
        ui->PlaytimeText = &Label(hud, "PlaytimeText");
        ui->GoldText = &Label(hud, "GoldText");
        ui->StageNumberText = &Label(hud, "StageNumberText");
        ui->crrChapterText = &Label(hud, "crrChapterText");
        ui->GameRewardText = &Label(hud, "GameRewardText");
        ui->trapPayText = &Label(hud, "trapPayText");
        for (int i = 1; i <= 4; ++i) ui->HouseStatusBar.push_back(&Label(hud, "HouseStatusBar" + std::to_string(i)));
        // The last slot holds the current action. This starting order becomes trap, tower, house,
        // break after Initialize.
        ui->ActionSpriteList = {"trap", "tower", "break", "house"};
        for (int i = 0; i < 4; ++i)
            ui->ActionButtons.push_back(&hud.add_child("Button" + std::to_string(i)).add_component<engine::Image>());
        // Sprites for the chosen level, read at level - 1: houses have four levels, towers three.
        ui->HouseSprites = {"h1", "h2", "h3", "h4"};
        ui->TowerSprites = {"t1", "t2", "t3"};
        // The loop runs over the addresses of the HUD's own pointer fields, so the assignment
        // inside fills the HUD itself. The panels start inactive, so one found active later was
        // opened by a HUD call.
        for (SceneObject** panel : {&ui->HouseActionPanel, &ui->CannotuseAction, &ui->KeySellerUI, &ui->GameResultPanel,
                                    &ui->roulettePanel, &ui->RouletteAdPanel, &ui->doubleTimePanel}) {
            *panel = &hud.add_child("Panel");
            (*panel)->set_active(false);
        }
        // Has to come after the loop above, which is what gives GameResultPanel its object.
        ui->WinImage = &ui->GameResultPanel->add_child("WinImage");
        ui->LoseImage = &ui->GameResultPanel->add_child("LoseImage");
        world.end_build();
        // What a stage pushes before the bar starts: the HUD never reads the stage's prices.
        ui->UpdateTrapPay(stage->TRAP_PAY);
        ui->UpdateTowerPay(stage->TOWER_PAYS);
    }
    ~HudRig() { GameFramework::gameMgr = nullptr; }

    static engine::Label& Label(SceneObject& parent, const std::string& name) {
        return parent.add_child(name).add_component<engine::Label>();
    }
    // Steps the world in frames of a sixtieth of a second. Adding 0.5 rounds to the nearest frame,
    // so a product that lands just below a whole number does not lose one: 0.9 gives 54 frames and
    // 0.2 gives 12. With the time scale at 0 the same number of frames still runs.
    void Seconds(double s) {
        for (int n = static_cast<int>(s * 60 + 0.5); n > 0; --n) world.frame(1.0 / 60);
    }
    // The sprite names from the first slot to the last. The last entry is the current action, and
    // shows a level sprite such as "t3" once a level has been set.
    std::vector<std::string> Row() const {
        std::vector<std::string> row;
        for (auto* b : ui->ActionButtons) row.push_back(b->sprite);
        return row;
    }
    // Sets the number of standing houses for a level, replacing the earlier number instead of
    // adding to it. The level must be 1 to 4, since it indexes the pool unchecked.
    void StandHouses(int level, int count) {
        // The HUD's own object fills every entry, so the list is good for its size but not for
        // telling houses apart.
        stage->HouseActivePool[level - 1].assign(static_cast<size_t>(count), &ui->object());
        ui->SetHouseStatusText(level, count);  // as the stage tells the HUD of every house built or lost
    }
};

struct TwoValueCase {
    AlarmType type;
    // The number put into the text. Alarms whose text has no number get -1 here.
    int n;
    const char* korean;
    const char* english;
};

// Checks the label, the box and the emitted event together. The number goes in as given, so -7
// keeps its sign, and an alarm without a text in this form still opens the box and emits an empty
// line.
TEST(StageHudAlarm, TwoValueTextsInBothLanguages) {
    const TwoValueCase cases[] = {
        {AlarmType::killWolf, 2000, "늑대를 죽였습니다.2000원을 얻었습니다.", "you kill wolf. Get2000won"},
        {AlarmType::killWolf, 1000, "늑대를 죽였습니다.1000원을 얻었습니다.", "you kill wolf. Get1000won"},
        {AlarmType::RevivieWolf, -1, "늑대가 부활했습니다.", "The wolf has been resurrected."},
        {AlarmType::TrackWolf, -1, "늑대가 쫓아옵니다!!", "Wolf is chasing!"},
        {AlarmType::cutWolfTree, -1, "늑대가 자던 나무입니다. 늑대가 냄새를 맡고 쫓아옵니다.",
         "A wolf's tree. The wolf smells and follows after."},
        {AlarmType::discount_tower, -1, "타워가 100원 할인됩니다.", "The price of bee is reduced by 100 won."},
        {AlarmType::discount_house, -1, "가축 가격이 50원 할인됩니다.", "The price of livestock is reduced by 50 won."},
        {AlarmType::increase_speed, -1, "이동속도가 증가합니다.", "Movement speed is increased."},
        {AlarmType::gain_cash, -1, "100캐시를 얻습니다.", "You get 100 cash."},
        {AlarmType::add_playtime, -1, "게임 시간이 30초 연장되었습니다.", "The time limit is extended by 30 seconds"},
        {AlarmType::cannotmakeHouse, -1, "가축을 더이상 설치할 수 없습니다.", "There is no livestock available."},
        {AlarmType::donothave_money, 150, "150원이 부족합니다.", "150won is not enough"},
        {AlarmType::donothave_money, 50, "50원이 부족합니다.", "50won is not enough"},
        {AlarmType::donothave_money, -7, "-7원이 부족합니다.", "-7won is not enough"},
        {AlarmType::house_cry, 2, "", ""},  // a three-number alarm in the two-number form: an empty line
    };
    for (const auto& c : cases) {
        for (const char* lang : {"ENGLISH", "KOREAN"}) {
            // A new rig for each language, so the alarm list can be compared with exactly one
            // entry.
            HudRig rig;
            rig.world.settings().set_text("Language", lang);
            rig.ui->OnAlarmMsg(c.type, c.n);
            // Held as a std::string so that the comparisons are by content and not by pointer.
            const std::string want = std::string(lang) == "ENGLISH" ? c.english : c.korean;
            EXPECT_EQ(rig.ui->infoText->text, want) << EnumName(c.type) << " " << lang;
            EXPECT_TRUE(rig.ui->InfoMsg->active_self());
            EXPECT_EQ(rig.alarms, std::vector<std::string>{want});
        }
    }
}

struct ThreeValueCase {
    AlarmType type;
    // Levels 1 to 4 are chick, chicken, duck and rabbit; n is the number of the animal within its
    // level.
    int level, n;
    const char* korean;
    const char* english;
};

// The uneven blanks, as in "NUMBER3 is" and "NUMBER 3is", are expected output, so tidying them in
// one place breaks the match. Levels 0 and 5, and an alarm that takes no level, give an empty
// text.
TEST(StageHudAlarm, HouseTextsKeepTheirBlanksLetterForLetter) {
    const ThreeValueCase cases[] = {
        {AlarmType::house_die, 1, 3, "3번 병아리가 죽었습니다.", "The chick NUMBER 3 is dead"},
        {AlarmType::house_die, 2, 3, "3번 닭이 죽었습니다.", "The chicken NUMBER3 is dead"},
        {AlarmType::house_die, 3, 3, "3번 오리가 죽었습니다.", "The duck NUMBER3 is dead"},
        {AlarmType::house_die, 4, 3, "3번 토끼가 죽었습니다.", "The Rabbit NUMBER 3is dead"},
        {AlarmType::house_cry, 1, 7, "7번 병아리가 울었습니다.", "The chick NUMBER 7 is crying"},
        {AlarmType::house_cry, 2, 3, "3번 닭이 울었습니다.", "The chicken NUMBER 3 is crying"},
        {AlarmType::house_cry, 3, 10, "10번 오리가 울었습니다.", "The duck NUMBER 10 is crying"},
        {AlarmType::house_cry, 4, 1, "1번 토끼가 울었습니다.", "The Rabbit NUMBER 1 is crying"},
        {AlarmType::wolf_kill_house, 1, 5, "늑대가 5번 병아리를 죽였습니다.", "The wolf kill the chick NUMBER 5"},
        {AlarmType::wolf_kill_house, 2, 5, "늑대가 5번 닭을 죽였습니다.", "The wolf kill the chicken NUMBER 5"},
        {AlarmType::wolf_kill_house, 3, 5, "늑대가 5번 오리를 죽였습니다.", "The wolf kill the duck NUMBER 5"},
        {AlarmType::wolf_kill_house, 4, 9, "늑대가 9번 토끼를 죽였습니다.", "The wolf kill the rabbit NUMBER 9"},
        {AlarmType::house_cry, 0, 5, "", ""},
        {AlarmType::house_cry, 5, 5, "", ""},
        {AlarmType::killWolf, 1, 5, "", ""},
    };
    for (const auto& c : cases) {
        // AlarmText is static and takes the language as its last argument, true for English, so no
        // rig or setting is needed.
        EXPECT_EQ(InGameUIMgr::AlarmText(c.type, c.level, c.n, true), c.english);
        EXPECT_EQ(InGameUIMgr::AlarmText(c.type, c.level, c.n, false), c.korean);
    }
}

// The match is case-sensitive, and anything other than "ENGLISH" falls back to Korean.
TEST(StageHudAlarm, OnlyTheExactEnglishValueGivesEnglish) {
    for (const char* lang : {"KOREAN", "english", "English", ""}) {
        HudRig rig;
        // The empty entry writes no setting at all, which covers a store where the language was
        // never chosen.
        if (*lang) rig.world.settings().set_text("Language", lang);
        rig.ui->OnAlarmMsg(AlarmType::gain_cash, -1);
        EXPECT_EQ(rig.ui->infoText->text, "100캐시를 얻습니다.") << "Language = \"" << lang << "\"";
    }
}

TEST(StageHudAlarm, TheBoxHidesFourGameSecondsAfterTheEarliestPendingAlarm) {
    HudRig rig;
    rig.ui->OnAlarmMsg(AlarmType::TrackWolf, -1);
    rig.Seconds(3);
    rig.ui->OnAlarmMsg(AlarmType::RevivieWolf, -1);
    // Now 3.9 seconds after the first alarm, just short of its four; the next step goes to 4.1.
    rig.Seconds(0.9);
    EXPECT_TRUE(rig.ui->InfoMsg->active_self());
    rig.Seconds(0.2);
    EXPECT_FALSE(rig.ui->InfoMsg->active_self()) << "hidden 1 second after the second alarm";
    // The second alarm replaced the text but did not put off the hiding, and hiding leaves the
    // text in place.
    EXPECT_EQ(rig.ui->infoText->text, "늑대가 부활했습니다.");

    // While the game is paused the text shows at once and its four seconds wait.
    rig.world.set_time_scale(0);
    rig.ui->OnAlarmMsg(AlarmType::gain_cash, -1);
    // Longer than four seconds of frames, yet no game time passes at scale 0, so the box has to
    // stay.
    rig.Seconds(6);
    EXPECT_TRUE(rig.ui->InfoMsg->active_self());
    rig.world.set_time_scale(1);
    rig.Seconds(4.1);
    EXPECT_FALSE(rig.ui->InfoMsg->active_self());
}

// Division and remainder both round toward zero, so -61 gives -1 minute and -1 second. Two digits
// are a minimum that does not count the sign: 6000 gives "100 : 00" and -1 gives "-01", where
// printf's %02d would print "-1". Red starts below 60, so 60 itself is still white.
TEST(StageHudPanels, ClockTextAndColour) {
    struct Case {
        int time;
        const char* text;
        bool red;
    } cases[] = {{300, "05 : 00", false}, {60, "01 : 00", false},   {59, "00 : 59", true},     {0, "00 : 00", true},
                 {-1, "00 : -01", true},  {-61, "-01 : -01", true}, {6000, "100 : 00", false}, {239, "03 : 59", false}};
    HudRig rig;
    rig.ui->redColor = {1, 0, 0, 1};
    rig.ui->whiteColor = {1, 1, 1, 1};
    for (const auto& c : cases) {
        rig.ui->UpdatePlayTime(c.time);
        EXPECT_EQ(rig.ui->PlaytimeText->text, c.text) << c.time;
        EXPECT_EQ(rig.ui->PlaytimeText->tint, c.red ? rig.ui->redColor : rig.ui->whiteColor) << c.time;
    }
}

TEST(StageHudPanels, StageNumberAndHouseCounts) {
    HudRig rig;
    rig.ui->redColor = {1, 0, 0, 1};
    // The hundred is dropped and the rest is shown out of ten: 103 gives "#3" and "3/10".
    for (auto [stage, hash, chapter] : {std::tuple{101, "#1", "1/10"}, {103, "#3", "3/10"}, {110, "#10", "10/10"}}) {
        rig.ui->SetStageNumberUI(stage);
        EXPECT_EQ(rig.ui->StageNumberText->text, hash);
        EXPECT_EQ(rig.ui->crrChapterText->text, chapter);
    }
    // Ten is the full count and turns the label red; nine turns it back.
    rig.ui->SetHouseStatusText(2, 10);
    EXPECT_EQ(rig.ui->HouseStatusBar[1]->text, "10");
    EXPECT_EQ(rig.ui->HouseStatusBar[1]->tint, rig.ui->redColor);
    rig.ui->SetHouseStatusText(2, 9);
    EXPECT_EQ(rig.ui->HouseStatusBar[1]->tint, rig.ui->whiteColor);
    // Levels outside 1 to 4 must be ignored. Index 1 is left out of the check below because it
    // already holds "9".
    rig.ui->SetHouseStatusText(0, 3);
    rig.ui->SetHouseStatusText(5, 3);
    for (int i : {0, 2, 3}) EXPECT_EQ(rig.ui->HouseStatusBar[i]->text, "");
}

TEST(StageHudPanels, ResultPanelAndPopUpsPause) {
    HudRig rig;
    rig.ui->OpenGameResultPanel(false, 50);
    EXPECT_TRUE(rig.ui->GameResultPanel->active_self());
    EXPECT_FALSE(rig.ui->WinImage->active_self());
    EXPECT_TRUE(rig.ui->LoseImage->active_self());
    EXPECT_EQ(rig.ui->GameRewardText->text, "50");
    // Opened again without closing, to show that each result switches both images and not only its
    // own.
    rig.ui->OpenGameResultPanel(true, 173);
    EXPECT_TRUE(rig.ui->WinImage->active_self());
    EXPECT_FALSE(rig.ui->LoseImage->active_self());
    rig.ui->CloseGameResultPanel();
    EXPECT_FALSE(rig.ui->GameResultPanel->active_self());

    rig.ui->OpenRouletteAdPanel();
    EXPECT_EQ(rig.world.time_scale(), 0);
    // Swaps the ad panel for the roulette while the game stays paused, with no moment of running
    // time left behind.
    rig.ui->OpenRoulette();
    EXPECT_FALSE(rig.ui->RouletteAdPanel->active_self());
    EXPECT_TRUE(rig.ui->roulettePanel->active_self());
    EXPECT_EQ(rig.world.time_scale(), 0);

    rig.ui->OpenDoubleTimeUI();
    EXPECT_TRUE(rig.ui->doubleTimePanel->active_self());
    // Closing sets the scale straight back to 1, although nothing in this test closes the roulette
    // opened before; pauses are not counted.
    rig.ui->CloseDoubleTimeUI();
    EXPECT_FALSE(rig.ui->doubleTimePanel->active_self());
    EXPECT_EQ(rig.world.time_scale(), 1);
}

// Pressing a slot swaps it with the last one, which holds the current action. Each expected row
// follows from the one before, so the order of the calls matters.
TEST(StageHudActionBar, SwitchingOrdersTheRowAndShowsTheRightControls) {
    HudRig rig;
    rig.ui->Initialize();
    using Row = std::vector<std::string>;
    // Slots 2 and 3 of the rig's order have changed places, which leaves Break as the current
    // action, with no price and no house panel.
    EXPECT_EQ(rig.Row(), (Row{"trap", "tower", "house", "break"}));
    EXPECT_EQ(rig.ui->GetCrrActionType(), ActionEnum::Break);
    EXPECT_FALSE(rig.ui->trapPayText->object().active_self());
    EXPECT_FALSE(rig.ui->HouseActionPanel->active_self());
    EXPECT_FALSE(rig.ui->CannotuseAction->active_self());
    EXPECT_EQ(rig.ui->GetBuildingLevel(), 1);

    rig.ui->SwitchActionBtn(2);
    EXPECT_EQ(rig.Row(), (Row{"trap", "tower", "break", "house"}));
    EXPECT_EQ(rig.ui->GetCrrActionType(), ActionEnum::House);
    EXPECT_TRUE(rig.ui->HouseActionPanel->active_self());
    EXPECT_FALSE(rig.ui->CannotuseAction->active_self());

    // Trap and house trade places: trap, tower, break, house becomes house, tower, break, trap.
    rig.ui->SwitchActionBtn(0);
    EXPECT_EQ(rig.Row(), (Row{"house", "tower", "break", "trap"}));
    EXPECT_EQ(rig.ui->GetCrrActionType(), ActionEnum::Trap);
    EXPECT_TRUE(rig.ui->trapPayText->object().active_self());
    // The price is a single backslash followed by the number; the second backslash is only C++
    // escaping.
    EXPECT_EQ(rig.ui->trapPayText->text, "\\30");
    EXPECT_FALSE(rig.ui->HouseActionPanel->active_self());

    rig.ui->SwitchActionBtn(1);
    EXPECT_EQ(rig.ui->GetCrrActionType(), ActionEnum::Tower);
    EXPECT_EQ(rig.ui->trapPayText->text, "\\500");
    rig.ui->SetBuildingLevel(3);
    EXPECT_EQ(rig.ui->ActionButtons[3]->sprite, "t3");
    // The row below reads "tower" again, so the "t3" sprite goes away together with the level.
    rig.ui->SwitchActionBtn(3);  // its own index: no reordering, but the level falls back
    EXPECT_EQ(rig.Row(), (Row{"house", "trap", "break", "tower"}));
    EXPECT_EQ(rig.ui->GetBuildingLevel(), 1);

    rig.ui->UpdateActionPay(35);
    EXPECT_EQ(rig.ui->trapPayText->text, "\\35");

    // Caller errors leave the bar as it is.
    rig.ui->SwitchActionBtn(4);
    rig.ui->SwitchActionBtn(-1);
    rig.ui->SetBuildingLevel(4);  // towers have three levels
    EXPECT_EQ(rig.Row(), (Row{"house", "trap", "break", "tower"}));
    EXPECT_EQ(rig.ui->GetBuildingLevel(), 1);
}

// The overlay depends on the action and the level together: it shows for House when ten houses of
// the chosen level stand. It is worked out again on a switch and on a level change, so the counts
// are set before those calls.
TEST(StageHudActionBar, FullHouseOverlayFollowsTheChosenLevel) {
    HudRig rig;
    rig.ui->Initialize();
    rig.StandHouses(1, 10);
    rig.ui->SwitchActionBtn(2);  // House, level 1, ten chicks stand
    EXPECT_TRUE(rig.ui->CannotuseAction->active_self());
    rig.StandHouses(3, 10);
    rig.ui->SetBuildingLevel(3);
    EXPECT_EQ(rig.ui->ActionButtons[3]->sprite, "h3");
    EXPECT_TRUE(rig.ui->CannotuseAction->active_self());
    // No chickens stand, so the overlay must go although levels 1 and 3 are still full.
    rig.ui->SetBuildingLevel(2);
    EXPECT_FALSE(rig.ui->CannotuseAction->active_self());
    // Houses end at level 4, so this is ignored and level 2 stays.
    rig.ui->SetBuildingLevel(5);
    EXPECT_EQ(rig.ui->GetBuildingLevel(), 2);

    // Towers never run out: the count of houses of the chosen level leaves them unblocked.
    rig.ui->SwitchActionBtn(1);
    EXPECT_FALSE(rig.ui->CannotuseAction->active_self());
    // Level 1 has ten chicks standing, so a check on the count alone would block the tower here.
    rig.ui->SetBuildingLevel(1);
    EXPECT_FALSE(rig.ui->CannotuseAction->active_self());
}

}  // namespace
