// The front end played through the headless game: first run, language, lobby, tutorial, settings,
// the start-money advert, the console and broken data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "scenario.hpp"

namespace {

using scenario::Result;

// Lists the scenes in the order they were entered, repeats included, so a test can compare the
// whole way through the game.
std::vector<std::string> scene_names(const Result& r) {
    std::vector<std::string> out;
    for (auto& e : r.of_kind("scene")) out.push_back(e.value("name", ""));
    return out;
}

// The first run gives no answer and must stay on the panel; the runs after it choose a language
// and must reach the lobby.
TEST(ShellScenario, FirstRunWaitsForALanguageThenShowsTheLobby) {
    Result waiting = scenario::run("", {"--seconds", "4"});
    ASSERT_EQ(waiting.status, 0);
    EXPECT_TRUE(waiting.widget_visible("FirstToonPanel"));
    EXPECT_FALSE(waiting.widget_visible("LobbyUI"));
    // The whole object is compared, so an extra key such as Language or IS_FIRST, saved before a
    // choice was made, fails the test.
    EXPECT_EQ(waiting.state["settings"],
              (nlohmann::json{{"CASH", 0}, {"STAGE", 101}, {"isBGMOn", 1}, {"isEffectOn", 1}}));

    for (const std::string language : {"KOREAN", "ENGLISH"}) {
        Result r = scenario::run("3.5 tap ChangeLanguage:" + language + "\n", {"--seconds", "4"});
        ASSERT_EQ(r.status, 0) << language;
        EXPECT_EQ(r.state["scene"], "Title");
        EXPECT_EQ(
            r.state["settings"],
            (nlohmann::json{{"CASH", 0}, {"STAGE", 101}, {"isBGMOn", 1}, {"isEffectOn", 1}, {"Language", language}}))
            << language;
        EXPECT_TRUE(r.widget_visible("LobbyUI")) << language;
        EXPECT_FALSE(r.widget_visible("FirstToonPanel")) << language;
        // The comparison works both ways: the text table must be loaded for English and must not
        // be for Korean. The odd spelling has to match the log line.
        EXPECT_EQ(r.logged("Data loaded. Dictionary containts :"), language == "ENGLISH") << language;
    }
}

TEST(ShellScenario, SavedEnglishShowsTheLobbyAfterTheLogoAndTheTable) {
    const std::vector<std::string> saved = {"--set", "IS_FIRST=1", "--set", "Language=ENGLISH"};
    // Each call is a new game that stops at the given second, so 2.9 and 3.2 look at the start
    // just before and just after the logo goes.
    auto with = [&](const char* seconds) {
        auto args = saved;
        args.insert(args.end(), {"--seconds", seconds});
        return scenario::run("", args);
    };
    Result logo = with("2.9");
    EXPECT_TRUE(logo.widget_visible("logo"));
    EXPECT_FALSE(logo.widget_visible("LobbyUI"));
    EXPECT_TRUE(logo.logged("Data loaded."));
    Result lobby = with("3.2");
    EXPECT_FALSE(lobby.widget_visible("logo"));
    EXPECT_TRUE(lobby.widget_visible("LobbyUI"));
    EXPECT_FALSE(lobby.widget_visible("FirstToonPanel"));
}

// Three runs follow the tutorial: opened by the start button, leafed through to its last page, and
// finished.
TEST(ShellScenario, StartBeforeTheTutorialOpensItAndLeafingThroughItFinishesIt) {
    Result r = scenario::run(
        "3.5 tap ChangeLanguage:KOREAN\n"
        "3.7 tap OpenAdverPage\n"
        "3.8 tap StartGame\n",
        {"--seconds", "5"});
    EXPECT_TRUE(r.widget_visible("TutorialPanel"));
    EXPECT_TRUE(r.widget_visible("TutorialPage1"));
    EXPECT_FALSE(r.widget_visible("tutorialleft"));
    EXPECT_FALSE(r.widget_visible("doubleMoneyAdPage"));
    // No Loading scene may appear, since the tap on StartGame opened the tutorial instead of a
    // stage.
    EXPECT_EQ(scene_names(r), (std::vector<std::string>{"Boot", "Title"}));

    std::string leaf = "3.5 tap ChangeLanguage:ENGLISH\n3.7 tap OpenAdverPage\n3.8 tap StartGame\n";
    // Four taps from 4.0 to 4.3 lead from page 1 to page 5. The step back at 4.5 and forward at
    // 4.6 must end on page 5 again.
    for (int i = 0; i < 4; ++i) leaf += "4." + std::to_string(i) + " tap TutorialNextPage\n";
    leaf += "4.5 tap TutorialBeforePage\n4.6 tap TutorialNextPage\n";
    Result last = scenario::run(leaf, {"--seconds", "4.8"});
    EXPECT_TRUE(last.widget_visible("TutorialPage5"));
    EXPECT_FALSE(last.widget_visible("TutorialPage4"));
    // The last page offers the start button and no way forward, while the left arrow missing on
    // page 1 is now there.
    EXPECT_TRUE(last.widget_visible("TutorialStartBtn"));
    EXPECT_FALSE(last.widget_visible("TutorialCloseBtn"));
    EXPECT_TRUE(last.widget_visible("tutorialleft"));
    EXPECT_FALSE(last.widget_visible("tutorialright"));

    // Nothing carries over between runs with an in-memory store, so the whole script is played
    // again with one more tap at its end.
    Result done = scenario::run(leaf + "4.9 tap TutorialStart\n", {"--seconds", "5.2"});
    // The default 0 covers a store without the key, which is how a first run begins.
    EXPECT_EQ(done.state["settings"].value("IS_FIRST", 0), 1);
    EXPECT_FALSE(done.widget_visible("TutorialPanel"));
    EXPECT_TRUE(done.widget_visible("doubleMoneyAdPage"));
}

// A settings file of its own, removed afterwards.
struct SettingsFile {
    // The process id keeps test programs running side by side from sharing one store.
    std::string path =
        (std::filesystem::temp_directory_path() / ("barnguard-shell-settings-" + std::to_string(::getpid()) + ".db"))
            .string();
    ~SettingsFile() {
        // SQLite may leave its -wal and -shm files beside the database. Removing one that does not
        // exist is no error.
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
    }
};

// Two runs share one file: the first turns both sounds off, and the second only opens the page to
// see what was kept.
TEST(ShellScenario, SoundSwitchesPersistAcrossRuns) {
    SettingsFile file;
    // The sound keys are left out on purpose of this list: set here, they would be written anew at
    // each start, and the second run would prove nothing about the file.
    const std::vector<std::string> args = {"--settings", file.path, "--set", "IS_FIRST=1", "--set", "Language=KOREAN"};
    auto run = [&](const std::string& script) {
        auto a = args;
        return scenario::run(script, a);
    };
    Result off = run("3.5 tap OpenSetting\n3.6 tap SetBGM:0\n3.7 tap SetEffect:0\n3.8 tap CloseSetting\n");
    ASSERT_EQ(off.status, 0);
    EXPECT_EQ(off.state["settings"]["isBGMOn"], 0);
    EXPECT_EQ(off.state["settings"]["isEffectOn"], 0);
    EXPECT_FALSE(off.widget_visible("SettingPage"));

    Result again = run("3.5 tap OpenSetting\n");
    EXPECT_EQ(again.state["settings"]["isBGMOn"], 0);
    EXPECT_TRUE(again.widget_visible("SettingPage"));
    EXPECT_TRUE(again.widget_visible("BGMOff"));
    EXPECT_FALSE(again.widget_visible("BGMOn"));
    EXPECT_TRUE(again.widget_visible("EffectOff"));
    EXPECT_TRUE(again.widget_visible("SettingExitBtn"));  // the lobby's page quits, it does not go home
    EXPECT_FALSE(again.widget_visible("SettingHomeBtn"));
}

// The answer is set before the first tap. The second tap, 0.3 seconds later, falls while a watched
// advert is still running and must be turned away.
TEST(ShellScenario, StartMoneyAdvertOnlyPaysWhenWatchedToTheEnd) {
    struct Case {
        const char* answer;
        const char* log;
        bool starts;
    } cases[] = {
        {"finished", "The ad was successfully shown.", true},
        {"skipped", "The ad was skipped before reaching the end.", false},
        {"failed", "The ad failed to be shown.", false},
        {"unready", "AD FAIL", false},
    };
    for (const auto& c : cases) {
        Result r = scenario::run(std::string("3.5 tap OpenAdverPage\n3.6 ad ") + c.answer +
                                     "\n3.7 tap ShowRewarded:0\n4.0 tap ShowRewarded:0\n",
                                 {"--set", "IS_FIRST=1", "--set", "Language=KOREAN", "--seconds", "9.5"});
        ASSERT_EQ(r.status, 0) << c.answer;
        EXPECT_TRUE(r.logged(c.log)) << c.answer;
        auto scenes = scene_names(r);
        // A Loading scene is the sign that a stage was started; without it the page with the offer
        // must still be open.
        bool loaded = std::find(scenes.begin(), scenes.end(), "Loading") != scenes.end();
        EXPECT_EQ(loaded, c.starts) << c.answer;
        EXPECT_EQ(r.widget_visible("doubleMoneyAdPage"), !c.starts) << c.answer;
        if (c.starts) {
            EXPECT_TRUE(r.logged("an advert is already showing")) << "the second tap must not queue a second bonus";
            int granted = 0;
            // The comparison adds 1 for each log line that is exactly this text, so a second
            // payment would make the count 2.
            for (auto& e : r.of_kind("log")) granted += e.value("text", "") == c.log;
            EXPECT_EQ(granted, 1);
        }
    }
}

TEST(ShellScenario, ConsoleSetsCashAndStage) {
    Result r = scenario::run("3.5 console cash 500\n3.6 console stage 107\n",
                             {"--set", "IS_FIRST=1", "--set", "Language=KOREAN"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.state["settings"]["CASH"], 500);
    EXPECT_EQ(r.state["settings"]["STAGE"], 107);
    auto cash = r.of_kind("cash");
    // One event only: the stage command must not report cash, nor may the start. The size is
    // asserted first because the next line reads element 0.
    ASSERT_EQ(cash.size(), 1u);
    EXPECT_EQ(cash[0]["value"], 500);
}

TEST(ShellScenario, StoredStageDecidesTheStagePlayed) {
    struct Case {
        int stored;
        int plays;
        bool error;
    } cases[] = {{105, 105, false}, {201, 110, false}, {150, 110, true}, {0, 101, true}};
    // 105 is played as stored. 201 and 150 both lead to 110, but only 150 is reported as an error;
    // 0 falls back to 101 and is reported too.
    for (const auto& c : cases) {
        Result r = scenario::run("", {"--set", "IS_FIRST=1", "--set", "Language=KOREAN", "--set",
                                      "STAGE=" + std::to_string(c.stored), "--seconds", "3.5"});
        ASSERT_EQ(r.status, 0) << c.stored;
        EXPECT_EQ(r.state["main"]["UserClearStage"], c.plays) << c.stored;
        EXPECT_EQ(r.logged("no stage of the table"), c.error) << c.stored;
        EXPECT_TRUE(r.widget_visible("LobbyUI")) << c.stored;
        // The stage to play is worked out for this run only, so a number such as 150 must still be
        // in the store afterwards.
        EXPECT_EQ(r.state["settings"]["STAGE"], c.stored) << "the store is left as it was";
    }
}

// Puts a small asset folder in place of the real one for a single run, which must end with a
// status other than 0.
TEST(ShellScenario, BrokenStageTableStopsStartUp) {
    auto root = std::filesystem::temp_directory_path() / ("barnguard-shell-assets-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "resources/CSV");
    // The header and the rows have five fields each; what is wrong is that stage 101 stands twice.
    std::ofstream(root / "resources/CSV/MapCsv.csv")
        << "STAGE,WolfCount,BirdCount,Dash,UltraWave\n101,1,0,0,0\n101,2,0,0,0\n";
    ::setenv("BARNGUARD_ASSETS", root.c_str(), 1);
    // The game reads the variable from this same process, so it has to be unset right after the
    // run, or later tests would start on the broken folder.
    Result r = scenario::run("", {"--seconds", "1"});
    ::unsetenv("BARNGUARD_ASSETS");
    std::filesystem::remove_all(root);
    EXPECT_NE(r.status, 0);
}

}  // namespace
