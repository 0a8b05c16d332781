// The roulette played through the headless game: a box on the map, the advert offer, the spin and
// its prize.
#include <gtest/gtest.h>

#include "stage_rig.hpp"

namespace {

using nlohmann::json;
using stage_scenario::At;
using stage_scenario::End;
using stage_scenario::Play;

// Where a switched-on roulette box stands in a run of this seed (the shuffle repeats with it).
json FirstBox(int seed) {
    // This look-only run ends at real second 5.3 (4.35 + 0.2 + 0.75), before the first step of the
    // runs that use its answer, At(1) = 5.85.
    stage_scenario::Options o;
    o.seed = seed;
    scenario::Result look = Play("", End(0.2), o);
    for (auto& box : look.state["stage"]["roulettes"])
        if (box["active"]) return box;
    // A null answer lets the callers stop with an ASSERT before they read the box's coordinates.
    return nullptr;
}

// The leading space and the closing newline belong here because At gives the bare time that starts
// a script line.
std::string To(const json& box) {
    return " console teleport " + std::to_string(box["x"].get<double>()) + " " +
           std::to_string(box["y"].get<double>()) + "\n";
}

TEST(StageRoulette, ThirtyPercentOfTheBoxesAreOn) {
    scenario::Result r = Play("", End(0.2));
    int on = 0, all = 0;
    for (auto& box : r.state["stage"]["roulettes"]) {
        ++all;
        on += box["active"].get<bool>();
    }
    // The cast cuts the fraction off: 7 boxes times 0.3 is 2.1, so 2 must be on.
    EXPECT_EQ(on, static_cast<int>(static_cast<float>(all) * 0.3f));
}

TEST(StageRoulette, ABoxOffersASpinThatGivesOnePrize) {
    int prizesSeen = 0;
    for (int seed = 1; seed <= 4; ++seed) {
        json box = FirstBox(seed);
        ASSERT_FALSE(box.is_null()) << "seed " << seed;
        stage_scenario::Options o;
        o.seed = seed;
        o.cash = 5;
        // The offer pauses the stage; the advert takes five real seconds, the spin at most 6.75.
        scenario::Result r = Play(
            At(1) + To(box) + At(2) + " tap ShowAD:3\n" + At(8) + " tap Roll\n" + At(9) + " tap Roll\n", End(17), o);
        ASSERT_EQ(r.status, 0);
        const json& stage = r.state["stage"];
        auto alarms = r.of_kind("alarm");
        // The second Roll tap comes one second after the first, so it must neither restart the
        // spin nor bring another prize.
        ASSERT_EQ(alarms.size(), 1u) << "seed " << seed << ": one spin, one prize";
        const std::string prize = alarms[0]["type"];
        const bool house = prize == "discount_house", tower = prize == "discount_tower";
        // Each prize may move its own figure only, so all are checked for every prize. A house
        // discount takes 50 off each price (300 to 250), a tower discount 100 (500 to 400).
        EXPECT_EQ(stage["HOUSE_PAYS"], (house ? json{250, 450, 950, 2450} : json{300, 500, 1000, 2500}));
        EXPECT_EQ(stage["TOWER_PAYS"], (tower ? json{400, 900, 1700} : json{500, 1000, 1800}));
        EXPECT_EQ(stage["player"]["CharSpeed"], prize == "increase_speed" ? 2.5 : 2.0);
        EXPECT_EQ(r.state["settings"]["CASH"], prize == "gain_cash" ? 105 : 5);
        EXPECT_EQ(stage["MAX_PLAYTIME"], prize == "add_playtime" ? 330 : 300);
        EXPECT_FALSE(r.state["hud"]["roulettePanel"]["visible"]);
        EXPECT_EQ(r.state["time_scale"], 1);
        EXPECT_FALSE(r.state["hud"]["roulette"]["rolling"]);
        ++prizesSeen;
    }
    EXPECT_EQ(prizesSeen, 4);
}

TEST(StageRoulette, DecliningTheOfferResumesAndTheBoxIsGone) {
    json box = FirstBox(1);
    ASSERT_FALSE(box.is_null());
    scenario::Result offered = Play(At(1) + To(box), End(2));
    EXPECT_TRUE(offered.state["hud"]["RouletteAdPanel"]["visible"]);
    EXPECT_EQ(offered.state["time_scale"], 0);

    // The same walk onto the box as above, now with the offer closed at real second 6.85, one
    // second after it appeared.
    scenario::Result r = Play(At(1) + To(box) + At(2) + " tap CloseRouletteAdPanel\n", End(6));
    EXPECT_FALSE(r.state["hud"]["RouletteAdPanel"]["visible"]);
    EXPECT_EQ(r.state["time_scale"], 1);
    for (auto& b : r.state["stage"]["roulettes"]) {
        // The box comes from another run's report, so it is matched by name.
        if (b["name"] == box["name"]) { EXPECT_FALSE(b["active"]); }
    }
    // The run ends at 11.1, which is 6.75 s after the stage's start. About one second of that was
    // paused, which leaves 5 ticks.
    EXPECT_GE(r.state["stage"]["playTime"].get<int>(), 5) << "the clock runs again";
}

}  // namespace
