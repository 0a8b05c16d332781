// Leaving the window pauses the stage: at once in a stage, or as the next stage opens when the
// window was left on the loading screen; once only, and not when the player is back in time.
#include <gtest/gtest.h>

#include <string>

#include "scenario.hpp"

namespace {

const std::string kToStage = "3.5 tap OpenAdverPage\n4 tap StartGame\n";  // the stage opens at about 5 s

struct Case {
    const char* what;
    std::string script;
    bool paused;
};

TEST(FocusPause, LeavingTheWindowPausesTheStageOnce) {
    const Case cases[] = {
        {"left in the stage", kToStage + "6 focus lost\n", true},
        {"left on the loading screen", kToStage + "4.2 focus lost\n", true},
        {"back before the stage opens", kToStage + "4.2 focus lost\n4.5 focus gained\n", false},
        {"page closed while still away", kToStage + "6 focus lost\n6.5 tap CloseSetting\n", false},
        {"never left", kToStage, false},
    };
    for (const Case& c : cases) {
        const scenario::Result r =
            scenario::run(c.script, {"--seconds", "7.5", "--set", "IS_FIRST=1", "--set", "Language=ENGLISH"});
        ASSERT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.state["scene"], "InGame") << c.what;
        EXPECT_EQ(r.widget_visible("SettingPage"), c.paused) << c.what;
        EXPECT_EQ(r.state.value("time_scale", -1.0), c.paused ? 0.0 : 1.0) << c.what;
    }
}

TEST(FocusPause, TheScriptVerbNeedsLostOrGained) {
    EXPECT_EQ(scenario::run("1 focus away\n").status, 2);
    EXPECT_EQ(scenario::run("1 focus\n").status, 2);
}

}  // namespace
