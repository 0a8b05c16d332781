// The stage controller in a running game: the start of play, the clock and the tax, building and
// removing, the key, the end of the stage, the birds, the markers and the timed bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

#include "actors/PlayerManager.hpp"
#include "engine/camera.hpp"
#include "engine/sprite.hpp"
#include "engine/tile_map.hpp"
#include "game/game_rig.hpp"
#include "hud/GainPopups.hpp"
#include "hud/TreeStumps.hpp"
#include "services/rouletteMgr.hpp"
#include "wolves/WolfMgr.hpp"

namespace {

using stage_test::StageGame;
using stage_test::StageOptions;

// Plays real stages through StageGame: a test brings the clock to a second with ToTick or lets
// time pass with Seconds, acts through the stage, the HUD or an actor, then reads their state and
// the recorded events. Tests that need a stage build their own, some one per row, so gold, prices
// and pools start afresh. Choose looks up the action behind each button's picture and switches the
// match to the main button; it has to come before DoAction, which carries out the main action.
// Without a match the choice stays as it was.
void Choose(InGameUIMgr& ui, ActionEnum action) {
    for (size_t k = 0; k < ui.ActionSpriteList.size(); ++k)
        if (ui.ActionTypeList[ui.ActionSpriteList[k]] == action) ui.SwitchActionBtn(static_cast<int>(k));
}

// The empty default makes an event without the field count as no match instead of throwing. The
// field has to hold text where it exists: a number there would throw on conversion.
int Count(const std::vector<nlohmann::json>& events, const std::string& field, const std::string& value) {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [&](const nlohmann::json& e) { return e.value(field, "") == value; }));
}

// Reads the stage as it stands at the start, before any second has been played, so the figures
// here are the base for the sums in the tests below.
TEST(StageStart, PlayerGoalPoolsAndGold) {
    StageGame g;
    InGameMgr& s = *g.stage;
    EXPECT_EQ(s.gold, 1000);
    EXPECT_EQ(g.ui->GoldText->text, "1000");
    EXPECT_EQ(g.ui->StageNumberText->text, "#1");
    EXPECT_EQ(g.ui->PlaytimeText->text, "05 : 00");
    EXPECT_FALSE(s.running(s.birdRoutine));
    EXPECT_TRUE(s.running(s.gameRoutine));
    ASSERT_GE(s.wolfTrackSpotList.size(), 2u);
    const engine::vec3 start = s.wolfTrackSpotList[0]->position();
    EXPECT_LT(engine::distance(s.playerCtr->object().position(), start), 0.05f) << "spot 0 is the player's";
    EXPECT_GT(engine::distance(s.FinalGoal->position(), start), 0.5f) << "the goal is never at the start";
    // A set folds repeats together. Had the reordering written one spot over another, the set
    // would come out smaller than the number of children.
    std::set<engine::SceneObject*> spots(s.wolfTrackSpotList.begin(), s.wolfTrackSpotList.end());
    EXPECT_EQ(spots.size(), s.WolfTrackingSpots->child_count()) << "a reordering, not a copy";

    ASSERT_EQ(s.HousePool.size(), 4u);
    for (auto& level : s.HousePool) {
        int n = 0;
        for (auto* house : level) {
            EXPECT_FALSE(house->active_self());
            // Numbers start at 1 within each level and follow the pool's order. The same counter
            // then gives the size of the level after the loop.
            EXPECT_EQ(house->get_component<HouseMgr>()->number, ++n);
        }
        EXPECT_EQ(n, 10);
    }
    for (auto& level : s.TowerPool) EXPECT_EQ(level.size(), 10u);
    EXPECT_EQ(s.PooPool.size(), 100u);
    EXPECT_EQ(s.TrapPool.size(), 10u);
}

// The coupon is set while a stage is already running, so it takes the way back through the lobby
// and a second start to see it spent.
TEST(StageStart, TheCouponDoublesTheStartingGoldOnce) {
    StageGame g;
    g.main().SetDoubleMoneyCoupon(true);
    g.main().GoLobby();
    ASSERT_TRUE(
        g.game.run_until([&] { return g.world().scenes().active_name() == "Title" && g.game.shown("LobbyUI"); }, 8));
    g.main().StartGame();
    // Counts how often InGame was entered. The scene's name alone could not tell the second stage
    // from the first, and the wait also checks that the new stage has registered itself.
    auto stages = [&] {
        int n = 0;
        for (auto& name : g.game.scene_names()) n += name == "InGame";
        return n;
    };
    ASSERT_TRUE(g.game.run_until([&] { return stages() == 2 && GameFramework::gameMgr; }, 8));
    EXPECT_EQ(GameFramework::gameMgr->gold, 2000);
    // The start clears the flag, which keeps the doubling to a single stage.
    EXPECT_FALSE(g.main().isdoubleMoneyCouponUsed);
    auto sounds = g.Events("sound");
    EXPECT_EQ(Count(sounds, "clip", "ad_money"), 1);
}

TEST(StageClock, TaxSharesFollowThePlacingSecond) {
    struct Case {
        int reward, placedAt, first, later;
    } cases[] = {{300, 21, 270, 300}, {25, 3, 17, 25}, {300, 30, 300, 300}, {40, 9, 4, 40}};
    for (const auto& c : cases) {
        StageGame g;
        g.ToTick(c.placedAt);
        g.BuildHouses(1, 1);
        HouseMgr* house = g.House(1, 0);
        ASSERT_NE(house, nullptr);
        // Takes the place of the level's usual reward, so a row can choose an amount that does not
        // divide evenly.
        house->reward = c.reward;
        EXPECT_EQ(house->ActiveTime, c.placedAt % 10);
        // The next multiple of ten after the placing: 21 leads to 30. A house placed at 30 has
        // missed that tax and is first paid at 40, then in full, since its ActiveTime is 0.
        const int tax = (c.placedAt / 10 + 1) * 10;
        // Reads the gold one tick before the tax, so the difference holds the tax and not the
        // price of the house.
        g.ToTick(tax - 1);
        int before = g.stage->gold;
        g.ToTick(tax);
        EXPECT_EQ(g.stage->gold - before, c.first) << "placed at " << c.placedAt;
        g.ToTick(tax + 9);
        before = g.stage->gold;
        g.ToTick(tax + 10);
        EXPECT_EQ(g.stage->gold - before, c.later) << "placed at " << c.placedAt;
    }
}

// With no house to pay, the tax at second 10 still sends a gold event with a change of 0, but the
// coins are not heard.
TEST(StageClock, AnEmptyTaxRefreshesTheGoldSilently) {
    StageGame g;
    g.ToTick(10);
    auto gold = g.Events("gold");
    ASSERT_FALSE(gold.empty());
    EXPECT_EQ(gold.back()["change"], 0);
    EXPECT_EQ(Count(g.Events("sound"), "clip", "houseTax"), 0);
}

TEST(StageClock, HousesCryOnMultiplesOfTheirIntervalCountedFromTheStart) {
    StageGame g;
    g.BuildHouses(2, 1);
    HouseMgr* chicken = g.House(2, 0);
    ASSERT_NE(chicken, nullptr);
    EXPECT_GE(chicken->CryingTime, 30);
    EXPECT_LE(chicken->CryingTime, 199);
    // Replaces the drawn interval, which may lie anywhere from 30 to 199, with a fixed one. Cries
    // then fall on 45 and 90, and the ticks 44 and 89 show that none comes early.
    chicken->CryingTime = 45;
    g.BuildHouses(1, 1);
    // An interval of 0 has to be read as no cry at all, since a remainder by 0 is undefined.
    EXPECT_EQ(g.House(1, 0)->CryingTime, 0) << "a chick never cries";
    for (int tick : {44, 45, 89, 90}) {
        g.ToTick(tick);
        const bool cries = tick % 45 == 0;
        EXPECT_EQ(chicken->CryingAnimation->active_self(), cries) << tick;
        if (cries) { EXPECT_EQ(g.InfoText(), "1번 닭이 울었습니다."); }
    }
    auto alarms = g.Events("alarm");
    // One alarm each for 45 and 90; the chick standing beside adds none.
    EXPECT_EQ(Count(alarms, "type", "house_cry"), 2);
}

// Play lasts 300 ticks. At 240 a full minute is left and nothing shows; 241 leaves 59 seconds,
// opens the offer and stops time. Tick 300 reads 00 : 00 and the stage still goes on: it is lost
// when the clock falls below zero, on 301.
TEST(StageClock, WarningAtFiftyNineSecondsLeftAndTimeOutOnTick301) {
    StageGame g;
    g.ToTick(240);
    EXPECT_FALSE(g.ui->doubleTimePanel->active_self());
    g.ToTick(241);
    EXPECT_TRUE(g.ui->doubleTimePanel->active_self());
    EXPECT_EQ(g.world().time_scale(), 0);
    EXPECT_EQ(g.world().device().vibrations, 1);
    // The panel holds the time scale at 0, so it must be closed before the clock can go on to 300.
    g.ui->CloseDoubleTimeUI();
    g.ToTick(300);
    EXPECT_EQ(g.ui->PlaytimeText->text, "00 : 00");
    EXPECT_TRUE(g.Events("result").empty());
    g.ToTick(301);
    EXPECT_EQ(g.ui->PlaytimeText->text, "00 : -01");
    ASSERT_EQ(g.Events("result").size(), 1u);
    EXPECT_EQ(g.Events("result")[0], (nlohmann::json{{"won", false}, {"reward", 50}, {"cause", "time"}}));
}

// Follows two kinds of price. A trap's price rises with each press, even a refused one; a tower's
// rises when one is built, and the rise goes to level 1 whichever level was chosen.
TEST(StageBuilding, PricesRiseWithUseAndRefusalsChangeNothing) {
    StageGame g;
    InGameMgr& s = *g.stage;
    Choose(*g.ui, ActionEnum::Trap);
    // The price after each press: steps of 5 up to 50, of 10 up to 100, then of 20. The eleventh
    // press further down brings it to 140 and the refused one to 160.
    const int trapLadder[] = {35, 40, 45, 50, 60, 70, 80, 90, 100, 120};
    for (int price : trapLadder) {
        s.DoAction();
        EXPECT_EQ(s.TRAP_PAY, price);
        EXPECT_EQ(g.ui->trapPayText->text, "\\" + std::to_string(price));
    }
    // Away from the trap and back: the bar shows the price the stage pushed last, not the first.
    Choose(*g.ui, ActionEnum::Break);
    Choose(*g.ui, ActionEnum::Trap);
    EXPECT_EQ(g.ui->trapPayText->text, "\\120");
    EXPECT_EQ(s.ActiveTrapPool.size(), 10u);
    s.DoAction();  // the eleventh trap grows the pool by five
    EXPECT_EQ(s.ActiveTrapPool.size(), 11u);
    // Five new traps less the one just placed.
    EXPECT_EQ(s.TrapPool.size(), 4u);

    // Empties the purse, so the shortfall in the message is the whole price of 140.
    s.GainGold(-s.gold);
    g.Seconds(3);  // the effect source plays one clip at a time: let the last one end
    const int trapsBefore = static_cast<int>(s.ActiveTrapPool.size());
    const int traps = Count(g.Events("sound"), "clip", "action_trap");
    s.DoAction();
    EXPECT_EQ(g.InfoText(), "140원이 부족합니다.");
    EXPECT_EQ(s.TRAP_PAY, 160) << "the price rises after a refused press too";
    EXPECT_EQ(static_cast<int>(s.ActiveTrapPool.size()), trapsBefore);
    // The press is heard although it was refused, so the sound is no sign that a trap was placed.
    EXPECT_EQ(Count(g.Events("sound"), "clip", "action_trap"), traps + 1);

    Choose(*g.ui, ActionEnum::Tower);
    // Exactly the price of a level-1 tower: gold that just covers the price is enough, and it
    // leaves 0.
    s.GainGold(500);
    s.DoAction();
    EXPECT_EQ(s.gold, 0);
    EXPECT_EQ(s.TOWER_PAYS, (std::array<int, 3>{600, 1000, 1800}));
    EXPECT_EQ(g.ui->trapPayText->text, "\\600");
    auto tower = s.TowerActivePool[0].front()->position();
    // The placement point depends on where the farmer stands. He has not moved since the press, so
    // asking now gives the point the tower was built from.
    auto point = s.playerCtr->GetNextPlayerPosition();
    EXPECT_NEAR(tower.y - point.y, 0.2f, 1e-4f) << "towers stand a little above the point";
    s.GainGold(100000);
    g.ui->SetBuildingLevel(3);
    s.DoAction();
    EXPECT_EQ(s.TOWER_PAYS, (std::array<int, 3>{700, 1000, 1800})) << "any tower raises the level-1 price";
    g.ui->SetBuildingLevel(1);
    // Steps of 100 up to 1000 and of 200 beyond it, going on from the 700 that the level-3 tower
    // left.
    for (int price : {800, 900, 1000, 1200, 1400}) {
        s.DoAction();
        EXPECT_EQ(s.TOWER_PAYS[0], price);
    }
    for (int i = 0; i < 10; ++i) s.DoAction();  // past ten towers of a level the pool grows
    // One tower for 500, five in the price loop and ten here. The level-3 tower is kept in a list
    // of its own and does not count.
    EXPECT_EQ(s.TowerActivePool[0].size(), 16u);
}

// The level chooser serves towers too (three levels); every level's button names its price as
// the stage last pushed it, and the main button the chosen level's.
TEST(StageBuilding, TheLevelChooserShowsEveryLevelsPrice) {
    StageGame g;
    InGameMgr& s = *g.stage;
    // Lists the active buttons alone. Towers have three levels and houses four, so the length of
    // the list also shows whether the fourth button was hidden and brought back.
    auto pays = [&] {
        std::vector<std::string> out;
        for (size_t k = 0; k < g.ui->LevelChoices.size(); ++k)
            if (g.ui->LevelChoices[k]->active_self()) out.push_back(g.ui->LevelPayTexts[k]->text);
        return out;
    };
    s.GainGold(10000);
    Choose(*g.ui, ActionEnum::Tower);
    EXPECT_TRUE(g.ui->HouseActionPanel->active_self());
    EXPECT_EQ(pays(), (std::vector<std::string>{"500", "1000", "1800"}));
    // The chooser is open during this press: its texts must follow the new price at once, without
    // being opened again.
    s.DoAction();  // a level-1 tower raises the level-1 price
    EXPECT_EQ(pays(), (std::vector<std::string>{"600", "1000", "1800"}));
    EXPECT_EQ(g.ui->TowerPayTexts[0]->text, "600") << "the price list follows too";
    g.ui->SetBuildingLevel(3);
    EXPECT_EQ(g.ui->trapPayText->text, "\\1800");
    Choose(*g.ui, ActionEnum::House);
    EXPECT_EQ(pays(), (std::vector<std::string>{"300", "500", "1000", "2500"}));
    Choose(*g.ui, ActionEnum::Trap);
    // Traps have no levels, so there is nothing to choose and the panel closes.
    EXPECT_FALSE(g.ui->HouseActionPanel->active_self());
}

TEST(StageBuilding, TheEleventhHouseIsRefused) {
    StageGame g;
    InGameMgr& s = *g.stage;
    s.GainGold(9000);
    g.BuildHouses(2, 1);
    // 1000 from the start and 9000 gained, less 500 for the level-2 house.
    EXPECT_EQ(s.gold, 9500);
    EXPECT_EQ(g.ui->HouseStatusBar[1]->text, "1");
    g.BuildHouses(1, 9);
    // Ten houses stand by now, nine of them level 1. That the sign is still off shows that the
    // limit is counted for each level by itself.
    EXPECT_FALSE(g.ui->CannotuseAction->active_self());
    g.BuildHouses(1, 1);
    EXPECT_TRUE(g.ui->CannotuseAction->active_self());
    EXPECT_EQ(g.ui->HouseStatusBar[0]->text, "10");
    EXPECT_EQ(g.ui->HouseStatusBar[0]->tint, g.ui->redColor);
    const int gold = s.gold;
    // Pressing in spite of the sign must be refused by the stage as well, with a message and
    // without taking gold.
    s.DoAction();
    EXPECT_EQ(g.InfoText(), "가축을 더이상 설치할 수 없습니다.");
    EXPECT_EQ(s.gold, gold);
    g.ui->SetBuildingLevel(4);
    // A level-4 house costs 2500, so 250 leaves 2250 missing. No house of that level stands yet,
    // which makes this a refusal over gold and not over the limit.
    s.GainGold(-s.gold + 250);
    s.DoAction();
    EXPECT_EQ(g.InfoText(), "2250원이 부족합니다.");
    EXPECT_EQ(s.GetActiveHouseCount(4), 0);
}

// A killed house dies for about a second before it returns to its pool, and until then it counts
// as standing. Touches during that second must neither prolong it nor queue another return, or one
// house would lie in the pool twice and be handed out for two places.
TEST(StageBuilding, ADyingHouseGoesBackToItsPoolOnceAndKeepsItsNumber) {
    StageGame g;
    InGameMgr& s = *g.stage;
    s.GainGold(5000);
    g.BuildHouses(1, 8);
    engine::SceneObject* seventh = *std::next(s.HouseActivePool[0].begin(), 6);
    HouseMgr* house = seventh->get_component<HouseMgr>();
    ASSERT_EQ(house->number, 7);
    s.DestroyObject(seventh, TouchedObject::House);
    g.Seconds(0.5);
    EXPECT_TRUE(house->dieObj->active_self());
    EXPECT_EQ(s.GetActiveHouseCount(1), 8) << "a dying house still stands";
    s.DestroyObject(seventh->child(0), TouchedObject::House);  // touched again, by its tagged body
    s.DestroyObject(seventh, TouchedObject::House);
    // 1.2 s after the first hit. Had the touches at 0.5 s begun the dying anew, the house would
    // still stand until 1.5 s.
    g.Seconds(0.7);
    EXPECT_EQ(s.GetActiveHouseCount(1), 7);
    EXPECT_EQ(g.ui->HouseStatusBar[0]->text, "7");
    // Eight of the ten were taken, which left two; the returned one makes three.
    EXPECT_EQ(s.HousePool[0].size(), 3u);
    EXPECT_EQ(std::count(s.HousePool[0].begin(), s.HousePool[0].end(), seventh), 1);
    EXPECT_FALSE(seventh->active_self());
    EXPECT_TRUE(house->normalObj->active_self());
    // Goes well past the moment at which a return started by the later touches would have come.
    g.Seconds(1.5);
    EXPECT_EQ(s.HousePool[0].size(), 3u) << "no late second return";
    // Seven houses stand, so the new ones get the positions 7 and 8. The first of them is the
    // returned house under its old number, the second is number 9, which has not been used yet.
    g.BuildHouses(1, 2);
    EXPECT_EQ(g.House(1, 7)->number, 7) << "the last house returned is reused first";
    EXPECT_EQ(g.House(1, 8)->number, 9);
}

// A wolf that sees a chick rushes at it and kills it; its eyes still see the dying chick and it
// rushes again and again for the whole dying second. The house dies once and the kill is
// announced once.
TEST(StageBuilding, OneKilledHouseRaisesOneAlarm) {
    StageGame g({.wolves = 1});
    InGameMgr& s = *g.stage;
    g.Seconds(6);  // the wolf roams
    s.GainGold(5000);
    g.BuildHouses(1, 1);
    engine::SceneObject* house = s.HouseActivePool[0].front();
    const engine::vec3 at = house->position();
    s.playerCtr->object().set_position(at + engine::vec3{12, 0, 0});  // out of the way
    // The pool lists the wolves' roots; the moving body with the WolfMgr is the root's first
    // child. Positions are set on that body.
    WolfMgr* wolf = s.WolfActivePool[0]->child(0)->get_component<WolfMgr>();
    wolf->object().set_position(at + engine::vec3{0, -2, 0});  // the chick straight up in its view
    // Covers the rush, the dying second and the return to the pool, with repeated rushes in
    // between.
    g.Seconds(2.5);
    int kills = 0;
    for (auto& a : g.Events("alarm")) kills += a["type"] == "wolf_kill_house";
    EXPECT_EQ(kills, 1);
    EXPECT_TRUE(g.Events("result").empty()) << "the farmer was out of reach";
    EXPECT_TRUE(s.HouseActivePool[0].empty()) << "the chick died";
    EXPECT_EQ(s.HousePool[0].size(), 10u) << "and went back to its pool once";
}

// 1000 and 8999 make 9999, one short of the price. One more gold opens the seller's panel at
// exactly 10000, and the purchase leaves nothing.
TEST(StageBuilding, TheKeyCostsTenThousand) {
    StageGame g;
    InGameMgr& s = *g.stage;
    s.GainGold(8999);
    EXPECT_FALSE(g.ui->KeySellerUI->active_self());
    s.BuyFinalKey();
    EXPECT_EQ(g.InfoText(), "1원이 부족합니다.");
    EXPECT_FALSE(s.HasFinalKey);
    s.GainGold(1);
    EXPECT_TRUE(g.ui->KeySellerUI->active_self());
    s.BuyFinalKey();
    EXPECT_EQ(s.gold, 0);
    EXPECT_TRUE(s.GetHasKey());
    EXPECT_FALSE(g.ui->KeySellerUI->active_self());
    EXPECT_TRUE(s.FinalGoal->child(0)->active_self());
    // Twice the price in hand, so the panel stays shut because of the key and not for want of
    // gold.
    s.GainGold(20000);
    EXPECT_FALSE(g.ui->KeySellerUI->active_self()) << "once bought, never offered again";
}

// Cash runs 2000, 2050, 1050, 1100, 100, 150: a failure pays 50 and a revive takes 1000. Each
// revive opens the way for one more payment; without one, a repeated failure pays nothing.
TEST(StageEnd, ARepeatedFailurePaysOnceUntilThePlayerRevives) {
    StageGame g({.cash = 2000});
    InGameMgr& s = *g.stage;
    s.FailGame();
    s.FailGame();  // the same touch reported twice, or a second wolf in the same step
    g.Seconds(0.1);
    EXPECT_EQ(g.main().Cash, 2050);
    EXPECT_EQ(g.Events("result").size(), 1u);
    EXPECT_EQ(Count(g.Events("sound"), "clip", "gameOver"), 1);
    s.ReviveWithMoney();
    EXPECT_EQ(g.main().Cash, 1050);
    EXPECT_FALSE(g.ui->GameResultPanel->active_self());
    EXPECT_EQ(g.world().time_scale(), 1);
    s.FailGame();
    EXPECT_EQ(g.main().Cash, 1100) << "a new failure after a revive pays again";
    EXPECT_TRUE(g.ui->GameResultPanel->active_self());
    s.ReviveWithMoney();
    s.FailGame();
    s.ReviveWithMoney();  // 150 cash: not enough, nothing happens
    EXPECT_EQ(g.main().Cash, 150);
    EXPECT_TRUE(g.ui->GameResultPanel->active_self());
    // A refused revive must leave the game frozen behind the panel. Were time to run on, the stage
    // would be played with its result still showing.
    EXPECT_EQ(g.world().time_scale(), 0);
}

// A time-out cannot be revived: the next tick would fail the stage again. A catch can, and the
// cash revive shows whether the cash pays for it.
TEST(StageEnd, ATimeOutHasItsOwnPanelAndNoRevive) {
    StageGame g({.cash = 5000});
    InGameMgr& s = *g.stage;
    // Shortens the stage: tick 3 is now the first beyond the end, as 301 is for a limit of 300.
    s.MAX_PLAYTIME = 2;
    g.ToTick(3);
    ASSERT_TRUE(s.IsFailed());
    EXPECT_TRUE(s.IsTimedOut());
    EXPECT_TRUE(g.ui->TimeOutImage->active_self());
    EXPECT_FALSE(g.ui->LoseImage->active_self()) << "the revive buttons sit on the wolf's picture";
    EXPECT_FALSE(g.ui->WinImage->active_self());
    s.ReviveWithMoney();
    s.RevivePlayer();  // what a watched revive advert would call
    // Gives a wrongly accepted revive time to show itself, through a second payment, a second
    // result or a clock that runs again.
    g.Seconds(2);
    EXPECT_EQ(g.main().Cash, 5050) << "paid once for the failure, nothing taken for a revive";
    EXPECT_TRUE(g.ui->GameResultPanel->active_self());
    EXPECT_EQ(g.world().time_scale(), 0);
    ASSERT_EQ(g.Events("result").size(), 1u);
    EXPECT_EQ(g.Events("result")[0]["cause"], "time");
}

// The 50 for the failure are paid before the button is judged. 950 thus becomes the 1000 that a
// revive costs, while 949 ends one short.
TEST(StageEnd, TheCashReviveLooksDisabledWhenCashIsShort) {
    struct Case {
        int cash;
        bool affordable;
    } cases[] = {{949, false}, {950, true}, {0, false}};  // the failure itself pays 50
    for (const Case& c : cases) {
        StageGame g({.cash = c.cash});
        g.stage->FailGame();
        EXPECT_TRUE(g.ui->LoseImage->active_self()) << c.cash;
        EXPECT_FALSE(g.ui->TimeOutImage->active_self()) << c.cash;
        EXPECT_EQ(g.ui->ReviveCashButton->interactable, c.affordable) << c.cash;
        EXPECT_EQ(g.ui->ReviveCashButton->sprite, c.affordable ? "button_blue" : "button_grey") << c.cash;
        // The clock has not run out, so the failure is put down to a wolf.
        EXPECT_EQ(g.Events("result").at(0)["cause"], "wolf");
    }
}

// The first ending of a stage decides it: the failure right after the clear may neither pay nor
// send a second result.
TEST(StageEnd, AClearPaysGoldAndHousesOnce) {
    StageGame g;
    InGameMgr& s = *g.stage;
    s.GainGold(20000);
    g.BuildHouses(1, 5);
    // Brings the purse to exactly 12345 whatever the houses cost, so the reward is a fixed number.
    s.GainGold(12345 - s.gold);
    s.ClearGame();
    s.FailGame();  // a wolf in the same step changes nothing now
    EXPECT_EQ(s.ResultReward, 173);
    EXPECT_EQ(g.main().Cash, 173);
    // The panel counts the reward up over its first 0.8 s, the game frozen behind it.
    g.Seconds(0.4);
    // Half of the 0.8 s has passed. Any number strictly between the two ends will do, so the check
    // does not depend on how the count speeds up or slows down.
    const int shown = std::stoi(g.ui->GameRewardText->text);
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 173);
    g.Seconds(0.5);
    EXPECT_EQ(g.ui->GameRewardText->text, "173");
    EXPECT_TRUE(g.ui->WinImage->active_self());
    EXPECT_EQ(g.world().settings().get_int("STAGE"), 102);
    EXPECT_FALSE(s.running(s.gameRoutine));
    EXPECT_EQ(g.Events("result").size(), 1u);
}

TEST(StageEnd, EveryRoulettePrizeReachesTheRunningStage) {
    StageGame g({.cash = 7});
    InGameMgr& s = *g.stage;
    rouletteMgr* roulette = g.ui->GetRoulette();
    ASSERT_NE(roulette, nullptr);
    ASSERT_EQ(roulette->contents.size(), 5u);
    // Prizes are children of the wheel and found by name. Handing one straight to Reward leaves
    // out the spin and with it the element of chance.
    auto prize = [&](const char* name) { return roulette->wheel->find_child(name); };
    roulette->Reward(prize("speedUp"));
    EXPECT_FLOAT_EQ(s.playerCtr->GetPlayerSpeed(), 2.5f);
    // 100 on top of the 7 the player came with.
    roulette->Reward(prize("gainCash"));
    EXPECT_EQ(g.main().Cash, 107);
    EXPECT_EQ(g.world().settings().get_int("CASH"), 107) << "cash outlives the stage";
    // Adds 30 seconds to the limit of 300; the clock itself is not set back.
    roulette->Reward(prize("gainTime"));
    EXPECT_EQ(s.MAX_PLAYTIME, 330);
    EXPECT_EQ(Count(g.Events("sound"), "clip", "ad_addtime"), 1);
    roulette->Reward(prize("houseDiscount"));
    roulette->Reward(prize("towerDiscount"));
    // Taken off the starting prices: 300 less 50 for a level-1 house and 1800 less 100 for a
    // level-3 tower.
    EXPECT_EQ(g.ui->HousePayTexts[0]->text, "250");
    EXPECT_EQ(g.ui->TowerPayTexts[2]->text, "1700");
    std::vector<std::string> types;
    for (auto& a : g.Events("alarm")) types.push_back(a["type"]);
    // The alarms stand in the order in which the prizes were given above, so swapping two prizes
    // means swapping them here.
    EXPECT_EQ(types, (std::vector<std::string>{"increase_speed", "gain_cash", "add_playtime", "discount_house",
                                               "discount_tower"}));
    // The info line shows the newest message, which is the last prize's.
    EXPECT_EQ(g.InfoText(), "타워가 100원 할인됩니다.");
}

TEST(StageBirds, OneAlertInEveryThirtySecondsEvenWhenASecondIsSkipped) {
    StageGame g({.wolves = 0, .birds = 1});
    InGameMgr& s = *g.stage;
    ASSERT_TRUE(s.running(s.birdRoutine));
    // Counts log lines that begin with this text: rfind from position 0 can match at the start of
    // the line and nowhere else.
    auto alerts = [&] {
        int n = 0;
        for (auto& line : g.world().log().captured()) n += line.text.rfind("birds look around at second ", 0) == 0;
        return n;
    };
    g.ToTick(29);
    EXPECT_EQ(alerts(), 1) << "one alert in the first window";
    g.ToTick(59);
    EXPECT_EQ(alerts(), 2);
    // The clock jumps over a whole window; the alert of the window it lands in still comes.
    s.playTime += 30;
    // 59 + 30 is 89, the last second of the window from 60 to 89, and 31 ticks more reach 120, the
    // first second of another. That makes two alerts added to the two before, and a fifth if the
    // newest window's alert comes in its very first second.
    g.ToTick(s.playTime + 31);
    EXPECT_GE(alerts(), 4) << "the skipped window's alert comes late, and the next ones on time";
    EXPECT_LE(alerts(), 5);
}

TEST(StageMarkers, WolfMarkersSitOnTheScreenEdgeAndScaleWithDistance) {
    StageGame g({.wolves = 3});
    InGameMgr& s = *g.stage;
    ASSERT_EQ(s.WolfActivePool.size(), 3u);
    engine::Camera* camera = g.world().main_camera();
    ASSERT_NE(camera, nullptr);
    const engine::vec3 centre{camera->object().position().x, camera->object().position().y, 0};
    WolfMgr* wolf = s.WolfActivePool[0]->child(0)->get_component<WolfMgr>();
    // Turns the marker off for all the wolves first, so the one wolf under test is the only one
    // that asks for a marker and gets the first in the list.
    for (auto* root : s.WolfActivePool) root->child(0)->get_component<WolfMgr>()->isIndicatorOn = false;
    // This leaves 5 units between farmer and wolf in the first row, where full size is expected,
    // and about 20 in the last, where the size is 0.
    s.playerCtr->object().set_position({centre.x + 7, centre.y + 1, 0});
    wolf->isIndicatorOn = true;

    struct Case {
        engine::vec3 offset;  // from the camera's centre
        bool shown;
        float scale;
    } cases[] = {{{12, 1, 0}, true, 1.0f}, {{3, 1, 0}, false, 0}, {{27, -2, 0}, true, 0.0f}};
    for (const auto& c : cases) {
        wolf->object().set_position(centre + c.offset);
        // Runs the stage's step by hand instead of a frame, so neither the wolf nor the camera
        // moves between placing and reading.
        s.on_physics_step();
        engine::SceneObject* marker = s.WolfIndicators[0];
        EXPECT_EQ(marker->active_self(), c.shown) << c.offset.x;
        // A hidden marker has no size or place worth comparing.
        if (!c.shown) continue;
        EXPECT_NEAR(marker->local_scale().x, c.scale, 1e-4f);
        const engine::vec3 screen = camera->world_to_screen(wolf->object().position());
        // Both shown offsets lie to the right, so the marker sits at the right edge, m_edgeBuffer
        // inside it. Its height is the wolf's own height on the screen.
        EXPECT_FLOAT_EQ(marker->position().x, engine::Camera::screen_width - s.m_edgeBuffer);
        EXPECT_FLOAT_EQ(marker->position().y, screen.y);
    }
    // There are six markers and one wolf that wants one, so the other five must be off.
    for (size_t k = 1; k < s.WolfIndicators.size(); ++k) EXPECT_FALSE(s.WolfIndicators[k]->active_self());
    EXPECT_EQ(s.WolfIndicators.size(), 6u);
}

// The edge glows while any hunting wolf chases the farmer, whichever place of the pool it holds,
// whatever was put in the pool's places or under the wolves' roots since the step before.
TEST(StageMarkers, TheChaseGlowFollowsEveryWolfInThePool) {
    StageGame g({.wolves = 3});
    InGameMgr& s = *g.stage;
    ASSERT_EQ(s.WolfActivePool.size(), 3u);
    // A copy, because the rows overwrite places in the pool itself. Through it a row can still
    // reach each wolf and put it back.
    const std::vector<engine::SceneObject*> roots = s.WolfActivePool;
    auto mgr = [&](size_t k) { return roots[k]->child(0)->get_component<WolfMgr>(); };
    // Sets the mode directly, so a row needs no real chase with its distances and timing.
    auto chase = [&](size_t k, bool on) {
        mgr(k)->curTrackingMode = on ? WolfMgr::TrackMode::PlayerTracking : WolfMgr::TrackMode::NormalTracking;
    };
    // A parent outside the pool for the last row, which leaves a pool root without its wolf's
    // body. The step has to get past such a root.
    engine::SceneObject& elsewhere = g.world().create_object("Elsewhere");
    struct Case {
        const char* what;
        std::function<void()> change;
        bool glow;
    };
    // The rows build on one another: what a row changes stays in force for those after it. The
    // last wolf, set chasing in the second row, is what lights the edge in the fourth and the
    // sixth, so the order matters.
    const Case cases[] = {
        {"nobody chases", [&] {}, false},
        {"the last wolf chases", [&] { chase(2, true); }, true},
        {"the first and the last", [&] { chase(0, true); }, true},
        {"the last alone again", [&] { chase(0, false); }, true},
        {"the chaser's place given a roaming wolf", [&] { s.WolfActivePool[2] = roots[0]; }, false},
        {"and its own again", [&] { s.WolfActivePool[2] = roots[2]; }, true},
        {"the chaser's body taken from its root", [&] { roots[2]->child(0)->set_parent(&elsewhere); }, false},
    };
    for (const Case& c : cases) {
        c.change();
        s.on_physics_step();
        EXPECT_EQ(g.ui->ChaseGlow->active_self(), c.glow) << c.what;
    }
}

// Wolves circle the farmer out of sight, one full turn, while the key's marker blinks: on no frame
// does a shown marker cover a shown control or panel of the HUD (the rects the state file lists),
// with the house panel folded and open.
TEST(StageMarkers, MarkersNeverCoverAControlOrAPanel) {
    StageGame g({.wolves = 3});
    InGameMgr& s = *g.stage;
    s.GainGold(InGameMgr::GOAL_PAY);
    s.BuyFinalKey();
    engine::SceneObject* hud = g.world().find("InGameUI");
    ASSERT_NE(hud, nullptr);
    std::set<engine::SceneObject*> markers(s.WolfIndicators.begin(), s.WolfIndicators.end());
    markers.insert(s.houseIndicator);
    markers.insert(s.GoalIndicator);
    // Strict comparisons let rects touch without overlapping: one that ends at x = 10 is clear of
    // one that begins at 10.
    auto overlaps = [](const engine::rect& a, const engine::rect& b) {
        return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
    };
    const engine::vec3 farmer = s.playerCtr->object().position();
    int checked = 0;
    // Half a degree a frame makes 720 frames one full turn, with the three wolves 120 degrees
    // apart. At frame 360 the house panel is toggled, so each of its two states is seen for half
    // of the frames.
    for (int frame = 0; frame < 720; ++frame) {
        if (frame == 360) g.world().find("ToggleStatusPanel")->get_component<engine::Button>()->click();
        for (size_t k = 0; k < s.WolfActivePool.size(); ++k) {
            WolfMgr* wolf = s.WolfActivePool[k]->child(0)->get_component<WolfMgr>();
            const float a = (0.5f * static_cast<float>(frame) + 120.0f * static_cast<float>(k)) * engine::deg_to_rad;
            wolf->isIndicatorOn = true;
            // Placed again for each frame, so a wolf's own movement cannot carry it off its path
            // around the farmer.
            wolf->object().set_position(farmer + engine::vec3{std::cos(a) * 13, std::sin(a) * 8, 0});
        }
        g.game.frame();
        // Collected anew in each frame, as toggling the panel changes which widgets are in play.
        std::vector<engine::Widget*> widgets;
        hud->get_components_in_children<engine::Widget>(widgets);
        for (engine::SceneObject* m : markers) {
            if (!m->active()) continue;
            const engine::rect mr = m->get_component<engine::Widget>()->screen_rect();
            // A marker can be active and yet have no width, as a far wolf's does at scale 0. It
            // covers nothing and is not counted as checked.
            if (mr.w <= 0) continue;
            ++checked;
            for (engine::Widget* c : widgets) {
                // Markers may lie over one another, hidden widgets cannot be covered, and widgets
                // 1000 or more wide are not held to the rule.
                if (markers.count(&c->object()) || !c->shown() || c->size.x >= 1000) continue;
                const engine::rect cr = c->screen_rect();
                EXPECT_FALSE(overlaps(mr, cr))
                    << "frame " << frame << ": " << m->name() << " covers " << c->object().name();
            }
        }
        // Stops at the first bad frame instead of reporting the same overlap for each of the
        // frames that remain.
        if (HasFailure()) break;
    }
    EXPECT_GT(checked, 1000) << "the markers were on screen";
}

// The vector is divided by its largest component: (2, 4, 1) by 4 gives (0.5, 1, 0.25). In (-1, -2,
// 0) the largest is 0, which cannot divide, so the vector comes back unchanged, just like the zero
// vector.
TEST(StageMarkers, MaximizeNeverDividesByZero) {
    struct Case {
        engine::vec3 in, out;
    } cases[] = {{{0.5f, 0.25f, 0}, {1, 0.5f, 0}},
                 {{2, 4, 1}, {0.5f, 1, 0.25f}},
                 {{-1, -2, 0}, {-1, -2, 0}},
                 {{0, 0, 0}, {0, 0, 0}}};
    for (const auto& c : cases) EXPECT_EQ(InGameMgr::Vector3Maxamize(c.in), c.out);
}

TEST(StageBars, CuttingATreeTakesTwoSecondsAndCanBeBrokenOff) {
    StageGame g;
    InGameMgr& s = *g.stage;
    PlayerManager& p = *s.playerCtr;
    engine::TileMap& trees = *s.treeTile;
    // A negative x stands for no tree found yet. The outer loop tests it as well, because the
    // break leaves the inner loop alone.
    engine::vec3i cell{-1, -1, 0};
    for (int y = trees.cell_bounds().y_min(); y < trees.cell_bounds().y_max() && cell.x < 0; ++y)
        for (int x = trees.cell_bounds().x_min(); x < trees.cell_bounds().x_max(); ++x)
            if (trees.has_tile({x, y, 0})) {
                cell = {x, y, 0};
                break;
            }
    ASSERT_GE(cell.x, 0) << "the map has trees";
    // Writes the fields that tell the stage what the farmer touches, so no walking or collision is
    // needed. The cell names the tree that the next cut will fell.
    auto touch = [&] {
        p.crrTouchObjType = TouchedObject::Tree;
        p.crrTouchedTree = cell;
        p.isObjectTouched = true;
    };
    Choose(*g.ui, ActionEnum::Break);
    touch();
    s.DoAction();
    s.DoAction();  // a second press while cutting starts nothing
    EXPECT_EQ(Count(g.Events("sound"), "clip", "action_cutTree"), 1);
    EXPECT_TRUE(s.cutTreeBar->object().active_self());
    EXPECT_EQ(s.SliderImage->sprite, s.goldImage);
    g.Seconds(1.5);
    s.StopCutting();  // the farmer walked away
    EXPECT_FALSE(s.cutTreeBar->object().active_self());
    EXPECT_FALSE(p.cutTree->active_self());
    // 2.5 s after the press: a cut that had merely lost its bar would have felled the tree by now.
    g.Seconds(1);
    EXPECT_TRUE(trees.has_tile(cell));
    EXPECT_EQ(s.gold, 1000);

    touch();
    s.DoAction();
    // The 1.5 s of the broken cut count for nothing: the tree stands at 1.9 s and is gone at 2.1
    // s.
    g.Seconds(1.9);
    EXPECT_TRUE(trees.has_tile(cell));
    g.Seconds(0.2);
    EXPECT_FALSE(trees.has_tile(cell));
    EXPECT_EQ(s.gold, 1050);
    EXPECT_FALSE(p.isObjectTouched);
    EXPECT_FALSE(s.cutTreeBar->object().active_self());
}

TEST(StageBars, TheGoalClearsAfterTwoSecondsOfUnbrokenContact) {
    StageGame g;
    InGameMgr& s = *g.stage;
    // Gives the key without a purchase, so gold plays no part here.
    s.HasFinalKey = true;
    s.WaitForEnterHouse();
    EXPECT_EQ(s.SliderImage->sprite, s.homeImage);
    g.Seconds(1.5);
    s.StopEnterRoutine();
    s.WaitForEnterHouse();  // back at the door: a new full entry
    // 3.4 s at the door in all, but just 1.9 s of it unbroken, so the stage may not end yet.
    g.Seconds(1.9);
    EXPECT_TRUE(g.Events("result").empty());
    g.Seconds(0.2);
    ASSERT_EQ(g.Events("result").size(), 1u);
    EXPECT_EQ(g.Events("result")[0]["won"], true);
}

// The tree map is one long contact: after a cut the farmer goes on with the next tree he stands
// against, without stepping away and back.
TEST(StageBars, TheNextPressCutsTheNextTreeHeStillTouches) {
    StageGame g;
    InGameMgr& s = *g.stage;
    engine::TileMap& trees = *s.treeTile;
    engine::TileMap* rocks = g.world().find("Obstacles")->get_component<engine::TileMap>();
    // Rocks lie in a second map, which may lack the component; without it no cell counts as rock.
    auto open = [&](engine::vec3i c) { return !trees.has_tile(c) && !(rocks && rocks->has_tile(c)); };
    engine::vec3i left{-1, -1, 0};
    const engine::BoundsInt b = trees.cell_bounds();
    // Starts one row above the lowest, because the cell below is looked at too; for the same
    // reason the inner loop stops one column early.
    for (int y = b.y_min() + 1; y < b.y_max() && left.x < 0; ++y)
        for (int x = b.x_min(); x + 1 < b.x_max(); ++x)
            if (trees.has_tile({x, y, 0}) && trees.has_tile({x + 1, y, 0}) && open({x, y - 1, 0}) &&
                open({x + 1, y - 1, 0})) {
                left = {x, y, 0};
                break;
            }
    ASSERT_GE(left.x, 0) << "the map has two trees side by side over open ground";
    const engine::vec3i right{left.x + 1, left.y, 0};
    const engine::vec3 seam = trees.cell_to_world(right);  // the lower-left corner of the right tree
    // Right below the seam, he stands against both trees at once. The short run further down lets
    // the contact be noticed before he is asked what he touches.
    s.playerCtr->object().set_position({seam.x, seam.y - 0.29f, 0});
    Choose(*g.ui, ActionEnum::Break);
    g.Seconds(0.2);
    ASSERT_EQ(s.playerCtr->GetCrrTouchedObj(), TouchedObject::Tree);
    s.DoAction();
    g.Seconds(2.1);
    // Adds two truth values. Which tree falls first is left open; what counts is that exactly one
    // does.
    const int standing = trees.has_tile(left) + trees.has_tile(right);
    ASSERT_EQ(standing, 1) << "the first press cut one of the two";
    EXPECT_TRUE(s.playerCtr->isObjectTouched) << "he still touches the other";
    s.DoAction();
    EXPECT_TRUE(s.cutTreeBar->object().active_self());
    EXPECT_LT(s.cutTreeBar->value, 0.1f) << "the bar fills from empty";
    // One of the two seconds, hence a bar that is about half full.
    g.Seconds(1);
    EXPECT_NEAR(s.cutTreeBar->value, 0.5f, 0.05f);
    g.Seconds(1.1);
    EXPECT_FALSE(trees.has_tile(left));
    EXPECT_FALSE(trees.has_tile(right));
    // Two trees at 50 each on top of the first 1000.
    EXPECT_EQ(s.gold, 1100);
}

// The doorstep covers the door on every side: standing against it anywhere (and buying the key
// while standing there) starts the entry.
TEST(StageBars, TheGoalDoorTakesTheFarmerFromEverySide) {
    struct Case {
        const char* what;
        engine::vec2 offset;
        bool keyFirst;
    } cases[] = {{"below", {0, -1.2f}, true},
                 {"above", {0, 1.2f}, true},
                 {"left", {-1.2f, 0}, true},
                 {"right", {1.2f, 0}, true},
                 {"upper corner", {1.15f, 1.15f}, true},
                 {"key bought at the door", {0, -1.2f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StageGame g;
        InGameMgr& s = *g.stage;
        s.GainGold(InGameMgr::GOAL_PAY);
        // In the last row he already stands at the door when he buys the key. No new contact comes
        // then, so the purchase itself has to start the entry.
        if (c.keyFirst) s.BuyFinalKey();
        const engine::vec3 door = s.FinalGoal->position();
        s.playerCtr->object().set_position({door.x + c.offset.x, door.y + c.offset.y, 0});
        g.Seconds(0.3);
        if (!c.keyFirst) s.BuyFinalKey();
        // Covers the two seconds of an entry with a little to spare. One result also means that
        // the contact and the purchase did not clear the stage twice.
        g.Seconds(2.2);
        ASSERT_EQ(g.Events("result").size(), 1u);
        EXPECT_EQ(g.Events("result")[0]["won"], true);
    }
}

// The banner names the stage for its first three seconds; the edge glows while a wolf chases the
// farmer; a catch shakes the view, a time-out does not.
TEST(StageFeedback, BannerChaseGlowAndTheShakeOfACatch) {
    {
        StageGame g({.wolves = 1, .language = "ENGLISH"});
        InGameMgr& s = *g.stage;
        EXPECT_TRUE(g.ui->StageBanner->active_self());
        EXPECT_EQ(g.ui->StageBannerText->text, "1");
        g.Seconds(3.1);
        EXPECT_FALSE(g.ui->StageBanner->active_self());

        WolfMgr* wolf = s.WolfActivePool[0]->child(0)->get_component<WolfMgr>();
        g.Seconds(3);  // roaming now
        EXPECT_FALSE(g.ui->ChaseGlow->active_self());
        wolf->object().set_position(s.playerCtr->object().position() +
                                    engine::vec3{5, 0, 0});  // within the chase's reach
        // Switched by direct calls rather than by what the wolf sees, which fixes the moment when
        // the chase begins and ends.
        wolf->TrackPlayer(&s.playerCtr->object());
        g.Seconds(0.1);
        EXPECT_TRUE(g.ui->ChaseGlow->active_self());
        wolf->TrackNormal();
        g.Seconds(0.1);
        EXPECT_FALSE(g.ui->ChaseGlow->active_self());

        // Kept as a base, so the check asks for one more shake and not for a total that earlier
        // events could change.
        const int before = g.world().device().vibrations;
        s.FailGame();
        EXPECT_EQ(g.world().device().vibrations, before + 1);
    }
    // The first stage was closed with its block, so the two do not run side by side.
    StageGame late;
    late.stage->MAX_PLAYTIME = 1;
    late.ToTick(2);
    ASSERT_TRUE(late.stage->IsTimedOut());
    // The warning at 59 seconds left shakes the device as well, so a count of 0 also says that
    // this short stage never gave it.
    EXPECT_EQ(late.world().device().vibrations, 0);
}

// "+N" rises where gold is made: over each house in view at the tax, gone a second later.
TEST(StageFeedback, EachHouseInViewShowsItsShareOfTheTax) {
    StageGame g;
    InGameMgr& s = *g.stage;
    g.BuildHouses(1, 1);  // a chick placed in second 0 pays its whole 50
    ASSERT_NE(g.ui->gains, nullptr);
    // Collects the texts of the labels in use; the others stay in the list, switched off.
    auto shown = [&] {
        std::vector<std::string> out;
        for (engine::Label* l : g.ui->gains->labels)
            if (l->object().active_self()) out.push_back(l->text);
        return out;
    };
    EXPECT_TRUE(shown().empty());
    g.ToTick(10);
    EXPECT_EQ(shown(), (std::vector<std::string>{"+50"}));
    const float y0 = g.ui->gains->labels[0]->object().position().y;
    g.Seconds(0.5);
    EXPECT_GT(g.ui->gains->labels[0]->object().position().y, y0) << "it rises";
    // 1.1 s after the tax, just past the one second a popup lasts.
    g.Seconds(0.6);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(s.gold, 1000 - 300 + 50);
}

// A felled tree leaves its stump where it stood for a moment, then the stump fades away; the cell
// is open ground from the cut on, stump or not.
TEST(StageFeedback, AFelledTreeLeavesAStumpThatFades) {
    StageGame g;
    InGameMgr& s = *g.stage;
    engine::TileMap& trees = *s.treeTile;
    const engine::BoundsInt b = trees.cell_bounds();
    engine::TileMap* rocks = g.world().find("Obstacles")->get_component<engine::TileMap>();
    auto open = [&](engine::vec3i c) { return !trees.has_tile(c) && !(rocks && rocks->has_tile(c)); };
    engine::vec3i tree{-1, -1, 0};
    // Looks for a tree with two open cells below it and open ground on both sides of the nearer
    // one, which gives the farmer room to stand. The bounds are drawn in by two rows and a column,
    // so these neighbours stay inside the map.
    for (int y = b.y_min() + 2; y < b.y_max() && tree.x < 0; ++y)
        for (int x = b.x_min() + 1; x + 1 < b.x_max(); ++x)
            if (trees.has_tile({x, y, 0}) && open({x, y - 1, 0}) && open({x, y - 2, 0}) && open({x - 1, y - 1, 0}) &&
                open({x + 1, y - 1, 0})) {
                tree = {x, y, 0};
                break;
            }
    ASSERT_GE(tree.x, 0) << "the map has a tree over open ground";
    const engine::vec3 at = trees.cell_center(tree);
    s.playerCtr->object().set_position({at.x, at.y - 0.8f, 0});
    Choose(*g.ui, ActionEnum::Break);
    g.Seconds(0.2);
    // The contact is a real one here, not set by hand, and without it the press below would cut
    // nothing.
    ASSERT_EQ(s.playerCtr->GetCrrTouchedObj(), TouchedObject::Tree);
    ASSERT_NE(g.ui->stumps, nullptr);
    // Searches afresh on each call. An equal pointer later on means that the same stump is still
    // there, and null means that none is shown.
    auto shown = [&]() -> engine::SpriteRenderer* {
        for (engine::SpriteRenderer* stump : g.ui->stumps->sprites)
            if (stump->object().active_self()) return stump;
        return nullptr;
    };
    s.DoAction();
    g.Seconds(1.9);
    EXPECT_EQ(shown(), nullptr) << "no stump while the tree stands";
    g.Seconds(0.2);
    ASSERT_FALSE(trees.has_tile(tree));
    engine::SpriteRenderer* stump = shown();
    ASSERT_NE(stump, nullptr);
    EXPECT_EQ(stump->sprite, "tree_stump");
    EXPECT_NEAR(stump->object().position().x, at.x, 1e-4f);
    EXPECT_NEAR(stump->object().position().y, at.y, 1e-4f);
    // The cut ended 0.1 s ago, so this brings the stump to 0.2 s before the end of its stay, still
    // at full strength.
    g.Seconds(TreeStumps::kStay - 0.3f);
    EXPECT_EQ(shown(), stump);
    EXPECT_FLOAT_EQ(stump->tint.a, 1) << "whole for a moment";
    // The stump is now kStay + 0.1 + half of kFade old, a little over halfway through its fading,
    // hence the wide range for its alpha.
    g.Seconds(0.3f + TreeStumps::kFade * 0.5f);
    EXPECT_EQ(shown(), stump);
    EXPECT_GT(stump->tint.a, 0.2f);
    EXPECT_LT(stump->tint.a, 0.8f) << "fading";
    // Ends 0.2 s after the fade is over.
    g.Seconds(TreeStumps::kFade * 0.5f + 0.1f);
    EXPECT_EQ(shown(), nullptr) << "gone";
    EXPECT_FALSE(trees.has_tile(tree)) << "the cell stays open";
}

// While a house, tower or trap is the main action, its see-through picture stands where it would
// go, tinted red while the gold falls short.
TEST(StageFeedback, APreviewStandsAtThePlacementPoint) {
    StageGame g;
    InGameMgr& s = *g.stage;
    engine::SpriteRenderer* preview = g.ui->PlacementPreview;
    ASSERT_NE(preview, nullptr);
    Choose(*g.ui, ActionEnum::Tower);
    g.ui->SetBuildingLevel(3);  // 1800, with 1000 gold
    g.Seconds(0.1);
    ASSERT_TRUE(preview->object().active_self());
    EXPECT_EQ(preview->sprite, "tower_lv3");
    // The tint multiplies the picture's colours, so red shows as a low share of green.
    EXPECT_LT(preview->tint.g, 0.5f) << "red: not enough gold";
    EXPECT_LT(preview->tint.a, 0.6f) << "see-through";
    const engine::vec3 spot = s.playerCtr->GetNextPlayerPosition();
    // Only x is compared; a tower that is built stands 0.2 above this point.
    EXPECT_NEAR(preview->object().position().x, spot.x, 1e-4f);
    // 2000 now covers the 1800. The preview must notice the gain by itself, as neither the action
    // nor the level is chosen again.
    s.GainGold(1000);
    g.Seconds(0.1);
    EXPECT_EQ(preview->tint.g, 1.0f) << "affordable: untinted";
    Choose(*g.ui, ActionEnum::Trap);
    g.Seconds(0.1);
    EXPECT_EQ(preview->sprite, "trap");
    Choose(*g.ui, ActionEnum::Break);
    g.Seconds(0.1);
    EXPECT_FALSE(preview->object().active_self()) << "cutting puts nothing up";
}

}  // namespace
