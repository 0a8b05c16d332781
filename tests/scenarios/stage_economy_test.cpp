// A stage's money played through the headless game: starting gold, the house tax, every purchase
// and refusal, the price ladders, the key, the action bar and the clock on the HUD.
#include <gtest/gtest.h>

#include "stage_rig.hpp"

namespace {

using nlohmann::json;
using stage_scenario::At;
using stage_scenario::End;
using stage_scenario::Play;

// One entry per "gold" event, in order, with 0 for an event that has no "change". The starting
// gold is the first entry, and a tax that finds no house still leaves a 0, so a test can compare
// the whole history of a stage.
std::vector<int> GoldChanges(const scenario::Result& r) {
    std::vector<int> out;
    for (auto& e : r.of_kind("gold")) out.push_back(e.value("change", 0));
    return out;
}

TEST(StageEconomy, StartingGoldWithAndWithoutTheCoupon) {
    scenario::Result plain = Play("", End(0.5));
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.state["scene"], "InGame");
    // Stays negative if InGame is never entered, so the check against kStageStart fails instead of
    // comparing with a plausible time.
    double entered = -1;
    for (auto& e : plain.of_kind("scene"))
        if (e["name"] == "InGame") entered = e["t"];
    ASSERT_NEAR(entered, stage_scenario::kStageStart, 0.02) << "the stage scripts count their seconds from here";
    EXPECT_EQ(plain.state["stage"]["gold"], 1000);
    EXPECT_EQ(plain.state["hud"]["GoldText"]["text"], "1000");
    EXPECT_EQ(stage_scenario::Sounds(plain, "ad_money"), 0);

    // The lobby's advert, watched to the end, starts the stage with the coupon.
    stage_scenario::Options coupon;
    coupon.lobby = "3.2 tap OpenAdverPage\n3.3 tap ShowRewarded:0\n";
    // The advert puts off the start of the stage, so the length is given in plain seconds here;
    // End() counts from the usual kStageStart and would not match this run.
    scenario::Result doubled = Play("", 12, coupon);
    ASSERT_EQ(doubled.state["scene"], "InGame");
    EXPECT_EQ(doubled.state["stage"]["gold"], 2000);
    EXPECT_EQ(doubled.state["main"]["isdoubleMoneyCouponUsed"], false);
    EXPECT_EQ(stage_scenario::Sounds(doubled, "ad_money"), 1);
}

TEST(StageEconomy, AHousePaysItsShareThenItsFullReward) {
    stage_scenario::Options o;
    // With a reward of 300, a house that is there for nine of the ten ticks before the tax at 30
    // (22 to 30) earns 300 * 9 / 10 = 270. By 40 it has stood for a whole period and earns the
    // full 300.
    o.templates = [](json& t) { t["houses"][0]["reward"] = 300; };
    scenario::Result r = Play(At(21) + " tap SwitchActionBtn:2\n" + At(21) + " tap DoAction\n", End(40), o);
    ASSERT_EQ(r.status, 0);
    // Taxes at 10 and 20 find no house; the chick bought at second 21 pays 270 at 30, 300 at 40.
    EXPECT_EQ(GoldChanges(r), (std::vector<int>{1000, 0, 0, -300, 270, 300}));
    // Four taxes fall due, but those at 10 and 20 pay nothing and are silent. The gold adds up as
    // 1000 - 300 + 270 + 300 = 1270.
    EXPECT_EQ(stage_scenario::Sounds(r, "houseTax"), 2);
    EXPECT_EQ(r.state["stage"]["gold"], 1270);
    EXPECT_EQ(r.state["hud"]["HouseStatusBar"][0]["text"], "1");
}

// The amount in an alarm is what is missing, not the price: after a tower for 500 the next costs
// 600, so 500 gold is 100 short. In the same way house 4 costs 2500, which leaves 1000 gold 1500
// short. The runs end long before the first tax on tick 10, so purchases and console gold alone
// move the balance.
TEST(StageEconomy, PurchasesAndRefusalsWithTheirAlarms) {
    struct Case {
        const char* name;
        std::string script;
        int gold;
        std::vector<std::string> alarms;
        const char* language = "KOREAN";
    } cases[] = {
        {"house 1", At(1) + " tap SwitchActionBtn:2\n" + At(1) + " tap DoAction\n", 700, {}},
        {"house 4 too dear",
         At(1) + " tap SwitchActionBtn:2\n" + At(1.1) + " tap SetBuildingLevel:4\n" + At(1.2) + " tap DoAction\n",
         1000,
         {"1500원이 부족합니다."}},
        {"house 4 too dear, English",
         At(1) + " tap SwitchActionBtn:2\n" + At(1.1) + " tap SetBuildingLevel:4\n" + At(1.2) + " tap DoAction\n",
         1000,
         {"1500won is not enough"},
         "ENGLISH"},
        {"tower",
         At(1) + " tap SwitchActionBtn:1\n" + At(1.1) + " tap DoAction\n" + At(1.2) + " tap DoAction\n",
         500,
         {"100원이 부족합니다."}},
        {"trap with no gold",
         At(1) + " console gold -1000\n" + At(1) + " tap SwitchActionBtn:0\n" + At(1.1) + " tap DoAction\n",
         0,
         {"30원이 부족합니다."}},
        {"the eleventh chick",
         At(1) + " console gold 3000\n" + At(1) + " tap SwitchActionBtn:2\n" +
             [] {
                 std::string s;
                 // Ten chicks at 300 use 3000 of the 4000 gold. The eleventh could still be paid
                 // for with the 1000 left, so its refusal comes from the limit on animals and not
                 // from the price.
                 for (int i = 0; i < 11; ++i) s += At(1.1 + 0.02 * i) + " tap DoAction\n";
                 return s;
             }(),
         1000,
         {"가축을 더이상 설치할 수 없습니다."}},
    };
    for (const auto& c : cases) {
        stage_scenario::Options o;
        o.language = c.language;
        scenario::Result r = Play(c.script, End(1.5), o);
        ASSERT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.state["stage"]["gold"], c.gold) << c.name;
        // The whole list is compared, so a purchase that succeeds must also raise no alarm.
        EXPECT_EQ(stage_scenario::AlarmTexts(r), c.alarms) << c.name;
    }
}

// Each purchase moves the price of the next one, so the taps must be separate and in this order:
// ten traps, six towers of level 1, then one of level 2 chosen with key 2. That last tower leaves
// its own price at 1000 but lifts level 1 from 1200 to 1400.
TEST(StageEconomy, PriceLaddersOfTrapsAndTowers) {
    std::string script = At(1) + " console gold 100000\n" + At(1) + " tap SwitchActionBtn:0\n";
    for (int i = 0; i < 10; ++i) script += At(1.1 + 0.02 * i) + " tap DoAction\n";
    script += At(2) + " tap SwitchActionBtn:1\n";
    for (int i = 0; i < 6; ++i) script += At(2.1 + 0.02 * i) + " tap DoAction\n";
    script += At(3) + " key 2\n" + At(3.1) + " tap DoAction\n";
    scenario::Result r = Play(script, End(3.5));
    ASSERT_EQ(r.status, 0);
    const json& stage = r.state["stage"];
    EXPECT_EQ(stage["TRAP_PAY"], 120);                         // 30 35 40 45 50 60 70 80 90 100 120
    EXPECT_EQ(stage["TOWER_PAYS"], (json{1400, 1000, 1800}));  // 500 600 ... 1000 1200 1400, and 2 raises 1
    // Over the main button, the price of the chosen level; the chooser names all three.
    EXPECT_EQ(r.state["hud"]["trapPayText"]["text"], "\\1000");
    EXPECT_EQ(r.state["hud"]["ActiveActionLevel"], 2);
    // The state lists traps and towers with a "placed" flag, so the flags are summed as 0 or 1
    // rather than taking the length of the lists.
    int placedTraps = 0, placedTowers = 0;
    for (auto& t : stage["traps"]) placedTraps += t["placed"].get<bool>();
    for (auto& t : stage["towers"]) placedTowers += t["placed"].get<bool>();
    EXPECT_EQ(placedTraps, 10);
    EXPECT_EQ(placedTowers, 7);
    // Traps come to 600 and level 1 towers to 4500; the final 1000 is the level 2 tower. That
    // makes 6100, leaving 94900 of 101000.
    const int spent = 30 + 35 + 40 + 45 + 50 + 60 + 70 + 80 + 90 + 100 + 500 + 600 + 700 + 800 + 900 + 1000 + 1000;
    EXPECT_EQ(stage["gold"], 101000 - spent);
}

TEST(StageEconomy, TheKeyIsOfferedAtTenThousandAndSoldOnce) {
    // The starting 1000 counts towards the threshold: 8999 more gives 9999, one short of the
    // offer, while the 9000 below reaches exactly 10000.
    scenario::Result offered = Play(At(1) + " console gold 8999\n", End(1.5));
    EXPECT_FALSE(offered.state["hud"]["KeySellerUI"]["visible"]);
    scenario::Result r = Play(
        At(1) + " console gold 9000\n" + At(1.2) + " tap BuyFinalKey\n" + At(1.4) + " console gold 15000\n", End(3));
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.state["stage"]["HasFinalKey"], true);
    // The key took all 10000, so the balance is just the 15000 added afterwards. That is again
    // above the threshold, which makes the hidden offer below a real check.
    EXPECT_EQ(r.state["stage"]["gold"], 15000);
    EXPECT_EQ(r.state["stage"]["FinalGoal"]["open"], true);
    EXPECT_FALSE(r.state["hud"]["KeySellerUI"]["visible"]) << "never offered again";
}

// The last button in the row is the active action. A tapped button changes places with it and the
// others stay put: tapping 2 swaps house and break, and tapping 0 after that swaps trap and house.
// The level chooser goes with house and tower, the price label with trap and tower.
TEST(StageEconomy, TheActionBarTurnsItsButtons) {
    struct Case {
        std::string taps;
        std::vector<std::string> row;
        const char* action;
        bool chooser, price;
    } cases[] = {
        {"", {"action_trap", "action_tower", "action_house", "action_break"}, "Break", false, false},
        {"SwitchActionBtn:2", {"action_trap", "action_tower", "action_break", "action_house"}, "House", true, false},
        {"SwitchActionBtn:2 SwitchActionBtn:0",
         {"action_house", "action_tower", "action_break", "action_trap"},
         "Trap",
         false,
         true},
        {"SwitchActionBtn:1", {"action_trap", "action_break", "action_house", "action_tower"}, "Tower", true, true},
    };
    for (const auto& c : cases) {
        std::string script;
        std::istringstream taps(c.taps);
        double t = 1;
        // Taps are split at spaces and sent 0.1 seconds apart, since the second swap depends on
        // the row left by the first. An empty string sends none and shows the initial row.
        for (std::string tap; taps >> tap; t += 0.1) script += At(t) + " tap " + tap + "\n";
        scenario::Result r = Play(script, End(1.5));
        const json& hud = r.state["hud"];
        EXPECT_EQ(hud["ActionButtons"], json(c.row)) << c.taps;
        EXPECT_EQ(hud["crrActiveAction"], c.action) << c.taps;
        EXPECT_EQ(hud["HouseActionPanel"]["visible"], c.chooser) << c.taps;
        EXPECT_EQ(hud["trapPayText"]["visible"], c.price) << c.taps;
        EXPECT_TRUE(r.widget_visible("SwitchActionBtn:0"));
        EXPECT_TRUE(r.widget_visible("DoAction"));
    }
}

// The clock shows the stage length minus the ticks so far: 300 - 1 = 299 is "04 : 59", and before
// the first tick it is still "05 : 00".
TEST(StageEconomy, TheClockShowsMinutesAndSeconds) {
    scenario::Result start = Play("", End(1));
    EXPECT_EQ(start.state["hud"]["PlaytimeText"]["text"], "04 : 59");
    EXPECT_EQ(start.state["hud"]["PlaytimeText"]["color"], json({1.0, 1.0, 1.0, 1.0}));
    scenario::Result opening = Play("", stage_scenario::kStageStart + 0.5);
    EXPECT_EQ(opening.state["hud"]["PlaytimeText"]["text"], "05 : 00");

    stage_scenario::Options longStage;
    // After one tick 6000 seconds are left, so the minutes must grow to three digits instead of
    // being cut or turned into hours.
    longStage.templates = [](json& t) { t["stage"]["MAX_PLAYTIME"] = 6001; };
    scenario::Result hundred = Play("", End(1), longStage);
    EXPECT_EQ(hundred.state["hud"]["PlaytimeText"]["text"], "100 : 00");
}

}  // namespace
