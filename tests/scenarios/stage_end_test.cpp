// The end of a stage played through the headless game: the last-minute offer, time-out, the
// clear and its reward, revives with cash or an advert, and the way home.
#include <gtest/gtest.h>

#include <algorithm>

#include "stage_rig.hpp"

namespace {

using nlohmann::json;
using stage_scenario::At;
using stage_scenario::End;
using stage_scenario::Play;

// The values are balances after each change, not the amounts paid: a reward of 173 that is doubled
// reads 173, 346.
std::vector<int> Cash(const scenario::Result& r) {
    std::vector<int> out;
    for (auto& e : r.of_kind("cash")) out.push_back(e.value("value", 0));
    return out;
}

stage_scenario::Options ShortStage(int cash = 0) {
    stage_scenario::Options o;
    o.cash = cash;
    // The ticks follow from the length: 70 - 11 leaves 59 seconds for the warning, and 70 - 71 =
    // -1 is the time-out.
    o.templates = [](json& t) { t["stage"]["MAX_PLAYTIME"] = 70; };  // warning on tick 11, time-out on 71
    return o;
}

TEST(StageEnd, TheWarningAt59SecondsLeftAndTheTimeOutOnTick301) {
    // The offer stops the stage clock, so it has to be declined; left open, playTime would stay at
    // 241 and the time-out would never come.
    scenario::Result r = Play(At(241) + " tap CloseDoubleTimeUI\n", End(301));
    ASSERT_EQ(r.status, 0);
    const json& stage = r.state["stage"];
    EXPECT_EQ(stage["playTime"], 301);
    // The stage is lost one tick after zero, so the clock shows 300 - 301 = -1 as it is.
    EXPECT_EQ(r.state["hud"]["PlaytimeText"]["text"], "00 : -01");
    EXPECT_NE(r.state["hud"]["PlaytimeText"]["color"], json({1.0, 1.0, 1.0, 1.0})) << "red in the last minute";
    ASSERT_EQ(r.of_kind("result").size(), 1u);
    EXPECT_EQ(r.of_kind("result")[0]["won"], false);
    EXPECT_EQ(r.of_kind("result")[0]["reward"], 50);
    EXPECT_EQ(Cash(r), (std::vector<int>{50}));
    EXPECT_EQ(r.of_kind("result")[0]["cause"], "time");
    EXPECT_TRUE(r.widget_visible("GameResultPanel"));
    EXPECT_TRUE(r.widget_visible("TimeOutImage"));
    EXPECT_FALSE(r.widget_visible("LoseImage")) << "no revive is offered after a time-out";
    EXPECT_EQ(r.state["time_scale"], 0);
    // The offer paused the game from tick 241 until it was declined.
    std::vector<double> scales;
    for (auto& e : r.of_kind("time_scale")) scales.push_back(e["value"]);
    // The last 0 comes from the result panel, which freezes the game again.
    EXPECT_EQ(scales, (std::vector<double>{0, 1, 0}));
}

TEST(StageEnd, ExtraTimeReArmsTheWarning) {
    // Watched at 59 seconds left: 180 more seconds, so the offer comes again at tick 421.
    scenario::Result r = Play(At(241) + " tap ShowAD:1\n", End(421) + 6);
    ASSERT_EQ(r.status, 0);
    // 300 + 180 = 480, and 480 - 421 leaves 59 seconds, the same remainder that raised the first
    // offer. The extra 6 seconds of the run cover the time in which the advert plays and the stage
    // clock stands still.
    EXPECT_EQ(r.state["stage"]["MAX_PLAYTIME"], 480);
    EXPECT_EQ(r.state["stage"]["playTime"], 421);
    EXPECT_TRUE(r.state["hud"]["doubleTimePanel"]["visible"]);
    EXPECT_EQ(r.state["time_scale"], 0);
    EXPECT_EQ(stage_scenario::Sounds(r, "ad_addtime"), 1);

    // Not watched to the end: no time, and the offer stays open.
    scenario::Result skipped = Play(At(241) + " ad skipped\n" + At(241) + " tap ShowAD:1\n", End(241) + 8);
    EXPECT_EQ(skipped.state["stage"]["MAX_PLAYTIME"], 300);
    EXPECT_TRUE(skipped.state["hud"]["doubleTimePanel"]["visible"]);
    EXPECT_EQ(skipped.state["stage"]["playTime"], 241);
}

// The gold goes 1000 + 22845 - 5 * 300 - 10000 = 12345. A hundredth, rounded down, is 123, and
// five houses add 50, which gives 173. The houses and the key must be bought before the teleport,
// because the goal ends the stage.
TEST(StageEnd, AClearPaysAHundredthOfTheGoldAndTenPerHouseAndCanBeDoubled) {
    std::string buy = At(1) + " console gold 22845\n" + At(1) + " tap SwitchActionBtn:2\n";
    for (int i = 0; i < 5; ++i) buy += At(1.1 + 0.05 * i) + " tap DoAction\n";
    buy += At(1.4) + " tap BuyFinalKey\n" + At(1.5) + " console teleport goal\n";
    scenario::Result r = Play(buy, End(5));
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.of_kind("result").size(), 1u);
    EXPECT_EQ(r.of_kind("result")[0]["won"], true);
    EXPECT_EQ(r.of_kind("result")[0]["reward"], 173);
    EXPECT_EQ(r.state["stage"]["gold"], 12345);
    EXPECT_EQ(r.state["hud"]["GameRewardText"]["text"], "173");
    EXPECT_TRUE(r.widget_visible("WinImage"));
    EXPECT_EQ(r.state["settings"]["CASH"], 173);
    EXPECT_EQ(r.state["settings"]["STAGE"], 102);
    EXPECT_EQ(stage_scenario::Sounds(r, "gameClear"), 1);

    // The reward is already paid at the clear, so the advert adds a second 173 and then leads home
    // with time running again.
    scenario::Result doubled = Play(buy + At(5) + " tap ShowAD:4\n", End(5) + 9);
    EXPECT_EQ(Cash(doubled), (std::vector<int>{173, 346}));
    EXPECT_EQ(doubled.state["scene"], "Title");
    EXPECT_EQ(doubled.state["time_scale"], 1);

    // 1000 + 9099 - 10000 leaves 99 gold, which rounds down to 0.
    scenario::Result poor = Play(
        At(1) + " console gold 9099\n" + At(1.2) + " tap BuyFinalKey\n" + At(1.3) + " console teleport goal\n", End(5));
    ASSERT_EQ(poor.of_kind("result").size(), 1u);
    EXPECT_EQ(poor.of_kind("result")[0]["reward"], 0) << "99 gold and no house pay nothing";
}

// Three wolves find a farmer who stands still at stage second 142 (seed 1), before 150; the game
// waits on the result panel until the player answers.
stage_scenario::Options Caught(int cash = 0) {
    stage_scenario::Options o;
    o.wolves = 3;
    o.cash = cash;
    return o;
}

// The 50 for the lost stage is paid before the revive is asked for and counts towards its price:
// 1000 becomes 1050 and pays, while 949 becomes 999 and is one short.
TEST(StageEnd, ReviveWithCashCostsAThousand) {
    struct Case {
        int cash;
        std::vector<int> paid;  // the cash after the first changes
        bool revived;
    } cases[] = {{1000, {1050, 50}, true}, {949, {999}, false}};
    for (const auto& c : cases) {
        scenario::Result r = Play(At(150) + " tap ReviveWithMoney\n", End(150) + 1, Caught(c.cash));
        ASSERT_EQ(r.status, 0) << c.cash;
        ASSERT_GE(r.of_kind("result").size(), 1u) << c.cash;
        EXPECT_EQ(r.of_kind("result")[0]["cause"], "wolf");
        std::vector<int> cash = Cash(r);
        // A revived farmer can be caught again and paid again, so later changes are cut off.
        // Taking the smaller size keeps a list that is too short from being padded with zeros.
        cash.resize(std::min(cash.size(), c.paid.size()));
        EXPECT_EQ(cash, c.paid) << c.cash;
        EXPECT_EQ(stage_scenario::Sounds(r, "ad_revive"), c.revived ? 1 : 0) << c.cash;
    }
}

TEST(StageEnd, ATimeOutOffersNoRevive) {
    // 5000 cash would easily cover the revive, so price is not what stops it. The tap finds no
    // such button and the run ends with status 3, with the 50 for the loss as the sole cash
    // change.
    scenario::Result r =
        Play(At(11) + " tap CloseDoubleTimeUI\n" + At(72) + " tap ReviveWithMoney\n", End(73), ShortStage(5000));
    EXPECT_EQ(r.status, 3) << "the cash revive is not on the panel";
    EXPECT_EQ(Cash(r), (std::vector<int>{5050}));
    EXPECT_EQ(r.of_kind("result").size(), 1u);
}

TEST(StageEnd, AWatchedReviveAdvertResumesTheStage) {
    scenario::Result r = Play(At(150) + " tap ShowAD:2\n", End(150) + 5.5, Caught());
    EXPECT_EQ(stage_scenario::Sounds(r, "ad_revive"), 1);
    // The loss is paid before the advert is watched; at() throws, and so fails the test, if there
    // was no cash event.
    EXPECT_EQ(Cash(r).at(0), 50);
}

TEST(StageEnd, HomeFromTheSettingsPage) {
    // The 3 seconds after the tap leave room for the loading screen on the way to the title.
    scenario::Result r = Play(At(2) + " tap OpenSetting\n" + At(3) + " tap GoLobby\n", End(3) + 3);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.state["scene"], "Title");
    EXPECT_EQ(r.state["stage"], nullptr);
    std::vector<double> scales;
    for (auto& e : r.of_kind("time_scale")) scales.push_back(e["value"]);
    // Opening the settings freezes time and going home must release it, or the lobby would start
    // frozen.
    EXPECT_EQ(scales, (std::vector<double>{0, 1}));
    EXPECT_TRUE(r.widget_visible("LobbyUI"));
}

}  // namespace
