// Esc (a gamepad's B) closes the panel on top, in the lobby and in a stage; with none open it opens
// the settings page. Played through the headless game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage_rig.hpp"

namespace {

using nlohmann::json;
using stage_scenario::At;
using stage_scenario::End;

TEST(BackKey, ClosesThePanelOnTopInTheLobby) {
    struct Case {
        const char* what;
        std::string script;
        std::vector<const char*> shown, hidden;
    } cases[] = {
        {"the bare lobby opens the settings page", "3.0 key escape\n", {"SettingPage"}, {}},
        {"and a second Esc closes it", "3.0 key escape\n3.2 key escape\n", {"LobbyUI"}, {"SettingPage"}},
        {"the tutorial closes from its second page",
         "3.0 tap OpenTutorial\n3.2 tap TutorialNextPage\n3.4 key escape\n",
         {"LobbyUI"},
         {"TutorialPanel", "SettingPage"}},
        {"or from its corner's cross",
         "3.0 tap OpenTutorial\n3.2 tap CloseTutorialCorner\n",
         {"LobbyUI"},
         {"TutorialPanel"}},
        {"the advert page closes",
         "3.0 tap OpenAdverPage\n3.2 key escape\n",
         {"LobbyUI"},
         {"doubleMoneyAdPage", "SettingPage"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario::Result r =
            scenario::run(c.script, {"--set", "IS_FIRST=1", "--set", "Language=ENGLISH", "--seconds", "4"});
        ASSERT_EQ(r.status, 0);
        for (const char* w : c.shown) EXPECT_TRUE(r.widget_visible(w)) << w;
        for (const char* w : c.hidden) EXPECT_FALSE(r.widget_visible(w)) << w;
    }
}

TEST(BackKey, InAStageItClosesThePausingPanelAndPlayResumes) {
    // Esc opens the settings page and pauses; Esc again closes it and play resumes.
    scenario::Result r = stage_scenario::Play(At(1) + " key escape\n" + At(1.5) + " key escape\n", End(3));
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(r.widget_visible("SettingPage"));
    std::vector<double> scales;
    for (auto& e : r.of_kind("time_scale")) scales.push_back(e["value"]);
    EXPECT_EQ(scales, (std::vector<double>{0, 1}));

    // The last-minute offer is declined by Esc.
    stage_scenario::Options lastMinute;
    lastMinute.templates = [](json& t) { t["stage"]["MAX_PLAYTIME"] = 61; };
    scenario::Result offer = stage_scenario::Play(At(2) + " key escape\n", End(3), lastMinute);
    EXPECT_FALSE(offer.state["hud"]["doubleTimePanel"]["visible"]);
    EXPECT_EQ(offer.state["time_scale"], 1);
    EXPECT_FALSE(offer.widget_visible("SettingPage")) << "the Esc that closed the offer opened nothing";
}

}  // namespace
