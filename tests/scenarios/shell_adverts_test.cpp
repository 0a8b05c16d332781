// Every rewarded advert through the headless game, watched to the end, skipped, failed or not
// ready, and what each leaves behind: the start-money advert in the lobby and the four of a stage.
#include <gtest/gtest.h>

#include "stage_rig.hpp"

namespace {

using nlohmann::json;
using shell_stage::At;
using shell_stage::kLobby;
using shell_stage::Play;

struct Answer {
    const char* name;  // the script's word
    const char* log;   // the line the advert leaves in the log
};
constexpr Answer kAnswers[] = {
    {"finished", "The ad was successfully shown."},
    {"skipped", "The ad was skipped before reaching the end."},
    {"failed", "The ad failed to be shown."},
    {"unready", "AD FAIL"},
};

TEST(ShellAdverts, StartMoneyIsPaidOnlyForAWatchedAdvertAndOnlyOnce) {
    for (const Answer& a : kAnswers) {
        const bool watched = std::string(a.name) == "finished";
        // Watched, the advert itself starts the stage; otherwise the page stays for "just play".
        std::string script = std::string("3.2 tap OpenAdverPage\n3.25 ad ") + a.name + "\n3.3 tap ShowRewarded:0\n";
        if (!watched) script += "9.0 tap StartGame\n";
        scenario::Result r = Play({script, 11.5});
        ASSERT_EQ(r.status, 0) << a.name;
        EXPECT_TRUE(r.logged(a.log)) << a.name;
        ASSERT_EQ(r.state["scene"], "InGame") << a.name;
        EXPECT_EQ(r.state["stage"]["gold"], watched ? 2000 : 1000) << a.name;
        EXPECT_EQ(r.state["hud"]["GoldText"]["text"], watched ? "2000" : "1000") << a.name;
        EXPECT_EQ(stage_scenario::Sounds(r, "ad_money"), watched ? 1 : 0) << a.name;
        EXPECT_EQ(r.state["main"]["isdoubleMoneyCouponUsed"], false) << a.name;
    }

    // The stage after the one that used the coupon starts with the plain 1000.
    scenario::Result next =
        Play({"3.2 tap OpenAdverPage\n3.3 tap ShowRewarded:0\n12 tap OpenSetting\n"
              "12.2 tap GoLobby\n14 tap OpenAdverPage\n14.1 tap StartGame\n",
              16.5});
    ASSERT_EQ(next.status, 0);
    EXPECT_EQ(shell_stage::SceneNames(next).size(), 8u);
    EXPECT_EQ(next.state["stage"]["gold"], 1000);
    EXPECT_EQ(stage_scenario::Sounds(next, "ad_money"), 1);

    // Started by hand while the advert ran: that stage goes on, and the coupon waits for the next.
    scenario::Result early =
        Play({"3.2 tap OpenAdverPage\n3.3 tap ShowRewarded:0\n3.4 tap StartGame\n"
              "10 tap OpenSetting\n10.2 tap GoLobby\n12 tap OpenAdverPage\n12.1 tap StartGame\n",
              14.5});
    ASSERT_EQ(early.status, 0);
    EXPECT_EQ(shell_stage::SceneNames(early), (std::vector<std::string>{"Boot", "Title", "Loading", "InGame", "Loading",
                                                                        "Title", "Loading", "InGame"}));
    std::vector<int> starts;
    for (auto& e : early.of_kind("gold"))
        if (e.value("change", 0) >= 1000) starts.push_back(e["change"]);
    EXPECT_EQ(starts, (std::vector<int>{1000, 2000}));
    EXPECT_EQ(early.state["main"]["isdoubleMoneyCouponUsed"], false);
}

// Where a switched-on roulette box stands in a run of seed 1.
json FirstBox() {
    scenario::Result look = Play({kLobby, stage_scenario::End(0.2)});
    for (auto& box : look.state["stage"]["roulettes"])
        if (box["active"]) return box;
    return nullptr;
}

TEST(ShellAdverts, StageAdvertsGiveTheirBonusOnlyWhenWatched) {
    const json box = FirstBox();
    ASSERT_FALSE(box.is_null());
    const std::string toBox = At(1) + " console teleport " + std::to_string(box["x"].get<double>()) + " " +
                              std::to_string(box["y"].get<double>()) + "\n";
    struct Mode {
        const char* name;
        int code;
        std::string setup;  // the stage until the offer stands
        double offer;       // the stage second at which the offer is taken
        int maxPlaytime;
        const char* panel;  // the offer's panel in the HUD
        int cash;           // the cash when the offer stands
        int playTime;       // the clock when the offer stands (time is frozen)
        int wolves = 0;
    };
    const Mode modes[] = {
        {"extra time", 1, "", 11, 70, "doubleTimePanel", 0, 11},  // one minute left on tick 11
        // Three wolves catch the idle farmer at stage second 142.1 (seed 1); a time-out has no revive.
        {"revive", 2, "", 150, 0, "GameResultPanel", 50, 142, 3},
        {"roulette", 3, toBox, 2, 0, "RouletteAdPanel", 0, 1},  // the box touched at second 1.5
        {"double reward", 4, shell_stage::QuickClear(), 5, 0, "GameResultPanel", 5, 3},  // cleared at 3.9
    };
    for (const Mode& m : modes) {
        for (const Answer& a : kAnswers) {
            const std::string what = std::string(m.name) + ", " + a.name;
            shell_stage::Run run{kLobby + m.setup + At(m.offer) + " ad " + a.name + "\n" + At(m.offer) +
                                     " tap ShowAD:" + std::to_string(m.code) + "\n",
                                 stage_scenario::End(m.offer) + 5.5};
            run.maxPlaytime = m.maxPlaytime;
            run.wolves = m.wolves;
            // Time for the clock to tick again after extra time, and to get home after the doubling.
            if (m.code == 1 || m.code == 4) run.seconds += 1.5;
            scenario::Result r = Play(run);
            ASSERT_EQ(r.status, 0) << what;
            EXPECT_TRUE(r.logged(a.log)) << what;
            const bool watched = std::string(a.name) == "finished";
            const json& hud = r.state["hud"];
            const json& stage = r.state["stage"];
            if (!watched) {
                // Nothing given: the offer stands as it was and the stage stays paused.
                ASSERT_EQ(r.state["scene"], "InGame") << what;
                EXPECT_TRUE(hud[m.panel]["visible"]) << what;
                EXPECT_EQ(r.state["time_scale"], 0) << what;
                EXPECT_EQ(stage["playTime"], m.playTime) << what;
                EXPECT_EQ(stage["MAX_PLAYTIME"], m.maxPlaytime ? m.maxPlaytime : 300) << what;
                EXPECT_EQ(r.state["settings"]["CASH"], m.cash) << what;
                EXPECT_EQ(stage["gold"], m.code == 4 ? 500 : 1000) << what;
                EXPECT_FALSE(hud["roulettePanel"]["visible"]) << what;
                continue;
            }
            switch (m.code) {
                case 1:  // 180 more seconds and the clock goes on
                    EXPECT_FALSE(hud[m.panel]["visible"]);
                    EXPECT_EQ(r.state["time_scale"], 1);
                    EXPECT_EQ(stage["MAX_PLAYTIME"], 250);
                    EXPECT_GT(stage["playTime"].get<int>(), m.playTime);
                    EXPECT_EQ(stage["gold"], 1000);
                    EXPECT_EQ(stage_scenario::Sounds(r, "ad_addtime"), 1);
                    break;
                case 2:  // back in play where the stage was lost; the failure's 50 cash stay
                    EXPECT_FALSE(hud[m.panel]["visible"]);
                    EXPECT_EQ(r.state["time_scale"], 1);
                    EXPECT_EQ(stage["playTime"], m.playTime);
                    EXPECT_EQ(r.state["settings"]["CASH"], 50);
                    EXPECT_EQ(stage["gold"], 1000);
                    break;
                case 3:  // the wheel, still paused until it is spun
                    EXPECT_FALSE(hud[m.panel]["visible"]);
                    EXPECT_TRUE(hud["roulettePanel"]["visible"]);
                    EXPECT_EQ(r.state["time_scale"], 0);
                    EXPECT_EQ(stage["playTime"], m.playTime);
                    EXPECT_EQ(stage["MAX_PLAYTIME"], 300);
                    break;
                case 4:  // the reward again, and home
                    EXPECT_EQ(shell_stage::CashValues(r), (std::vector<int>{5, 10}));
                    EXPECT_EQ(r.state["scene"], "Title");
                    EXPECT_EQ(r.state["time_scale"], 1);
                    EXPECT_TRUE(r.widget_visible("LobbyUI"));
                    break;
            }
        }
    }
}

}  // namespace
