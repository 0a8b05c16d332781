// Switching the language on the settings page, played through the headless game: every label on
// screen (the lobby, the open page, a stage's HUD) reads at once as it would after a start in that
// language (the alarm message on screen too), the switch back restores the Korean, and the choice
// outlives a restart.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "stage_rig.hpp"

namespace {

using scenario::Result;
using Texts = std::map<std::string, std::string>;

// Every label of the run by its path: the shown ones, and the hidden ones apart.
Texts LabelTexts(const Result& r, bool shown) {
    Texts out;
    for (const auto& w : r.state["widgets"])
        if (w.contains("text") && w["visible"].get<bool>() == shown) out[w["path"]] = w["text"];
    return out;
}

bool HasHangul(const std::string& s) {
    // Hangul syllables are U+AC00..U+D7A3: three UTF-8 bytes led by 0xEA..0xED.
    for (unsigned char c : s)
        if (c >= 0xEA && c <= 0xED) return true;
    return false;
}

// How many shown labels read differently in the two runs; the languages' own names aside, every
// Korean label of `korean` must be among them.
int Differences(const Texts& korean, const Texts& english) {
    int n = 0;
    for (const auto& [path, text] : korean) {
        auto it = english.find(path);
        EXPECT_NE(it, english.end()) << path;
        if (it == english.end()) continue;
        if (it->second != text) {
            ++n;
        } else if (HasHangul(text)) {
            EXPECT_NE(path.find("Language"), std::string::npos) << path << " stays " << text;
        }
    }
    return n;
}

std::vector<std::string> Args(const std::string& settings, const std::string& language, const char* seconds) {
    std::vector<std::string> a = {"--settings", settings, "--seconds", seconds, "--set", "IS_FIRST=1"};
    if (!language.empty()) a.insert(a.end(), {"--set", "Language=" + language});
    return a;
}

TEST(ShellLanguage, TheSettingsPageSwitchesEveryLabelAtOnceAndTheChoiceIsKept) {
    const std::string open = "3.5 tap OpenSetting\n";
    Result korean = scenario::run(open, Args(":memory:", "KOREAN", "3.9"));
    Result english = scenario::run(open, Args(":memory:", "ENGLISH", "3.9"));
    ASSERT_EQ(korean.status, 0);
    ASSERT_TRUE(korean.widget_visible("SettingPage"));
    EXPECT_GE(Differences(LabelTexts(korean, true), LabelTexts(english, true)), 8)
        << "the lobby and the page have that many words";

    shell_stage::SettingsFile file;
    Result switched = scenario::run(open + "3.6 tap ChangeLanguage:ENGLISH\n", Args(file.path, "KOREAN", "3.9"));
    ASSERT_EQ(switched.status, 0);
    EXPECT_EQ(switched.state["settings"]["Language"], "ENGLISH");
    EXPECT_TRUE(switched.widget_visible("SettingPage")) << "the page stays open";
    EXPECT_EQ(LabelTexts(switched, true), LabelTexts(english, true));
    EXPECT_EQ(LabelTexts(switched, false), LabelTexts(english, false));
    EXPECT_FALSE(switched.logged("Localized text not found"));

    // And back: the scene's own Korean again, and the table read only once.
    Result back = scenario::run(open +
                                    "3.6 tap ChangeLanguage:ENGLISH\n3.7 tap ChangeLanguage:KOREAN\n3.8 tap "
                                    "ChangeLanguage:ENGLISH\n3.85 tap ChangeLanguage:KOREAN\n",
                                Args(":memory:", "KOREAN", "3.9"));
    EXPECT_EQ(back.state["settings"]["Language"], "KOREAN");
    EXPECT_EQ(LabelTexts(back, true), LabelTexts(korean, true));
    int loads = 0;
    for (const auto& e : back.of_kind("log"))
        if (e.value("text", "").find("Data loaded.") != std::string::npos) ++loads;
    EXPECT_EQ(loads, 1);

    // The next start on the same file, with nothing set: English from the first frame of the lobby.
    Result restarted = scenario::run("", Args(file.path, "", "3.5"));
    Result englishLobby = scenario::run("", Args(":memory:", "ENGLISH", "3.5"));
    ASSERT_EQ(restarted.status, 0);
    EXPECT_EQ(restarted.state["settings"]["Language"], "ENGLISH");
    EXPECT_TRUE(restarted.widget_visible("LobbyUI"));
    EXPECT_FALSE(restarted.widget_visible("FirstToonPanel"));
    EXPECT_EQ(LabelTexts(restarted, true), LabelTexts(englishLobby, true));
}

TEST(ShellLanguage, TheStagesSettingsPageSwitchesTheHudUnderIt) {
    using shell_stage::At;
    // A house the gold does not pay for: its alarm is on screen when the page opens over the stage.
    const std::string open = shell_stage::kLobby + At(0.8) + " console gold -1000\n" + At(0.85) +
                             " tap SwitchActionBtn:2\n" + At(0.9) + " tap DoAction\n" + At(1) + " tap OpenSetting\n";
    auto play = [](const std::string& script, const char* language) {
        shell_stage::Run run{script, stage_scenario::End(1.5)};
        run.language = language;
        return shell_stage::Play(run);
    };
    Result korean = play(open, "KOREAN");
    Result english = play(open, "ENGLISH");
    Result switched = play(open + At(1.2) + " tap ChangeLanguage:ENGLISH\n", "KOREAN");
    ASSERT_EQ(switched.status, 0);
    ASSERT_EQ(switched.state["scene"], "InGame");
    EXPECT_EQ(switched.state["time_scale"], 0) << "the stage stays paused under the page";
    EXPECT_GE(Differences(LabelTexts(korean, true), LabelTexts(english, true)), 6) << "the page's words, the banner's";
    EXPECT_EQ(LabelTexts(switched, true), LabelTexts(english, true));
    EXPECT_EQ(LabelTexts(switched, false), LabelTexts(english, false));
    EXPECT_EQ(switched.state["hud"], english.state["hud"]);
    const auto& alarm = switched.state["hud"]["infoText"];
    EXPECT_TRUE(alarm["visible"].get<bool>());
    EXPECT_NE(alarm["text"], korean.state["hud"]["infoText"]["text"]) << "the message on screen is told again";

    // Closed again, play resumes under the English HUD.
    Result onward = play(open + At(1.2) + " tap ChangeLanguage:ENGLISH\n" + At(1.3) + " tap CloseSetting\n", "KOREAN");
    EXPECT_EQ(onward.state["time_scale"], 1);
    EXPECT_FALSE(onward.widget_visible("SettingPage"));
    EXPECT_EQ(onward.state["hud"], english.state["hud"]) << "only the clock moves, alike in both";
}

}  // namespace
