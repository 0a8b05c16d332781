// The front end around real stages, through the headless game: progress after a clear, the loading
// screen in both directions, the sound switches over two runs, and a new player's way into the
// first stage.
#include <gtest/gtest.h>

#include "stage_rig.hpp"

namespace {

using nlohmann::json;
using shell_stage::At;
using shell_stage::kLobby;
using shell_stage::Play;
using shell_stage::QuickClear;

// Clear the stage, go home from the result panel and start the next play.
const std::string kClearAndReplay =
    kLobby + QuickClear() + At(5) + " tap GoLobby\n" + At(8) + " tap OpenAdverPage\n" + At(8.1) + " tap StartGame\n";

TEST(ShellProgress, AClearMakesTheNextStageTheOnePlayed) {
    struct Case {
        int stored;
        int played;       // the stage number the first play shows
        int storedAfter;  // "STAGE" after the clear
        int playedAfter;  // what the next play shows
    } cases[] = {
        {105, 5, 106, 6},
        {110, 10, 201, 10},
        {201, 10, 201, 10},  // the chapter is done: stage 110 again, progress stays
    };
    for (const auto& c : cases) {
        shell_stage::Run first{kLobby + QuickClear(), stage_scenario::End(5)};
        first.stage = c.stored;
        scenario::Result during = Play(first);
        ASSERT_EQ(during.status, 0) << c.stored;
        EXPECT_EQ(during.state["hud"]["StageNumberText"]["text"], "#" + std::to_string(c.played)) << c.stored;
        ASSERT_EQ(during.of_kind("result").size(), 1u) << c.stored;
        EXPECT_EQ(during.of_kind("result")[0]["won"], true);
        EXPECT_EQ(during.state["settings"]["STAGE"], c.storedAfter) << "progress is stored with the clear";

        shell_stage::Run again{kClearAndReplay, stage_scenario::End(10)};
        again.stage = c.stored;
        scenario::Result r = Play(again);
        ASSERT_EQ(r.status, 0) << c.stored;
        EXPECT_EQ(shell_stage::SceneNames(r), (std::vector<std::string>{"Boot", "Title", "Loading", "InGame", "Loading",
                                                                        "Title", "Loading", "InGame"}))
            << c.stored;
        EXPECT_EQ(r.state["settings"]["STAGE"], c.storedAfter) << c.stored;
        EXPECT_EQ(r.state["main"]["UserClearStage"], 100 + c.playedAfter) << c.stored;
        EXPECT_EQ(r.state["hud"]["StageNumberText"]["text"], "#" + std::to_string(c.playedAfter)) << c.stored;
        EXPECT_EQ(r.state["hud"]["crrChapterText"]["text"], std::to_string(c.playedAfter) + "/10") << c.stored;
        EXPECT_EQ(r.state["stage"]["gold"], 1000) << "a fresh stage";
        EXPECT_EQ(r.state["time_scale"], 1) << c.stored;
        EXPECT_EQ(r.state["settings"]["CASH"], 5) << "a replayed stage still pays";
    }
}

// The loading screen, both ways: the bar rises to full, and the switch comes on the first frame on
// which the bar has been full or rising for more than a second.
TEST(ShellProgress, TheLoadingScreenSwitchesOnceTheBarHasBeenFullForASecond) {
    // To the stage, then home from a lost stage (time frozen by the failure until GoLobby).
    const std::string script = kLobby + At(6) + " tap GoLobby\n";
    shell_stage::Run whole{script, stage_scenario::End(10)};
    whole.maxPlaytime = 5;  // lost on tick 6
    scenario::Result r = Play(whole);
    ASSERT_EQ(r.status, 0);
    auto times = shell_stage::SceneTimes(r);
    ASSERT_EQ(times.size(), 6u);
    for (size_t loading : {2u, 4u}) {
        ASSERT_EQ(times[loading].first, "Loading");
        double took = times[loading + 1].second - times[loading].second;
        EXPECT_GT(took, 1.0) << times[loading + 1].first;
        EXPECT_LT(took, 1.0 + 4.0 / 60) << times[loading + 1].first;
    }
    EXPECT_EQ(times[5].first, "Title");
    EXPECT_TRUE(r.widget_visible("LobbyUI"));
    EXPECT_EQ(r.state["time_scale"], 1);

    // The bar mid-way, full but waiting, and gone with its scene.
    const double loadingFrom = times[2].second;
    auto barAt = [&](double seconds) {
        shell_stage::Run part{kLobby, seconds};
        scenario::Result p = Play(part);
        for (auto& w : p.state["widgets"])
            if (w["path"] == "Loading/progressBar") return json{{"scene", p.state["scene"]}, {"fill", w["fill"]}};
        return json{{"scene", p.state["scene"]}, {"fill", nullptr}};
    };
    json early = barAt(loadingFrom + 0.3), late = barAt(loadingFrom + 0.99), after = barAt(loadingFrom + 1.1);
    EXPECT_EQ(early["scene"], "Loading");
    EXPECT_GT(early["fill"].get<double>(), 0.0);
    EXPECT_LT(early["fill"].get<double>(), 0.9);
    EXPECT_EQ(late["scene"], "Loading");
    EXPECT_GT(late["fill"].get<double>(), early["fill"].get<double>());
    EXPECT_EQ(after["scene"], "InGame");
    EXPECT_TRUE(after["fill"].is_null());
}

TEST(ShellProgress, SoundSwitchesTurnedOffInAStageHoldInTheNextRun) {
    shell_stage::SettingsFile file;
    // Off on the stage's settings page, then a clear: no clear sound.
    shell_stage::Run off{kLobby + At(1) + " tap OpenSetting\n" + At(1.1) + " tap SetEffect:0\n" + At(1.2) +
                             " tap SetBGM:0\n" + At(1.3) + " tap CloseSetting\n" + QuickClear(2),
                         stage_scenario::End(6)};
    off.settings = file.path;
    scenario::Result r = Play(off);
    ASSERT_EQ(r.status, 0);
    ASSERT_EQ(r.of_kind("result").size(), 1u);
    EXPECT_EQ(stage_scenario::Sounds(r, "gameClear"), 0);
    EXPECT_EQ(r.state["settings"]["isEffectOn"], 0);
    EXPECT_EQ(r.state["settings"]["isBGMOn"], 0);

    // The next run on the same file: still off, shown so on the stage's page, and silent.
    shell_stage::Run next{"3.2 tap OpenAdverPage\n3.3 tap ShowRewarded:0\n" + At(6) + " tap OpenSetting\n",
                          stage_scenario::End(7)};
    next.settings = file.path;
    next.returning = false;  // all of it comes from the file
    scenario::Result again = Play(next);
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(again.state["main"]["isEffectOn"], false);
    EXPECT_EQ(again.state["main"]["isBGMOn"], false);
    EXPECT_EQ(again.state["stage"]["gold"], 2000);
    EXPECT_EQ(stage_scenario::Sounds(again, "ad_money"), 0) << "the bonus is paid without its sound";
    EXPECT_TRUE(again.widget_visible("EffectOff"));
    EXPECT_FALSE(again.widget_visible("EffectOn"));
    EXPECT_TRUE(again.widget_visible("BGMOff"));
    EXPECT_FALSE(again.widget_visible("BGMOn"));
    EXPECT_TRUE(again.widget_visible("SettingHomeBtn")) << "a stage's page goes home";
    EXPECT_FALSE(again.widget_visible("SettingExitBtn"));
    EXPECT_EQ(again.state["time_scale"], 0);
}

// A new player cannot start before reading the tutorial; reading it to the end leads to the stage.
TEST(ShellProgress, ANewPlayerReachesTheFirstStageThroughTheTutorial) {
    std::string script = "3.2 tap ChangeLanguage:ENGLISH\n3.4 tap OpenAdverPage\n3.5 tap StartGame\n";
    for (int page = 0; page < 4; ++page) script += "3." + std::to_string(6 + page) + " tap TutorialNextPage\n";
    script += "4.0 tap TutorialStart\n4.1 tap StartGame\n";
    shell_stage::Run run{script, 6};
    run.returning = false;
    scenario::Result r = Play(run);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(shell_stage::SceneNames(r), (std::vector<std::string>{"Boot", "Title", "Loading", "InGame"}));
    double loading = shell_stage::SceneTimes(r)[2].second;
    EXPECT_GT(loading, 4.0) << "the first StartGame opened the tutorial instead";
    EXPECT_EQ(r.state["settings"]["IS_FIRST"], 1);
    EXPECT_EQ(r.state["settings"]["Language"], "ENGLISH");
    EXPECT_EQ(r.state["stage"]["gold"], 1000);
    EXPECT_EQ(r.state["hud"]["StageNumberText"]["text"], "#1");
    EXPECT_FALSE(r.widget_visible("TutorialPanel"));
    EXPECT_FALSE(r.widget_visible("doubleMoneyAdPage"));
    EXPECT_FALSE(r.widget_visible("LobbyUI"));
}

}  // namespace
