// The sounds of the stage's moments, as the events of a headless run tell them: a tap for every
// button, the stage's start, the key, the door, the roulette's ticks and prize, and none of them
// with the effects switched off.
#include <gtest/gtest.h>

#include "stage_rig.hpp"

namespace {

using nlohmann::json;
using stage_scenario::At;
using stage_scenario::End;
using stage_scenario::Play;
using stage_scenario::Sounds;

std::string ToBox(int seed) {
    stage_scenario::Options o;
    o.seed = seed;
    scenario::Result look = Play("", End(0.2), o);
    for (auto& box : look.state["stage"]["roulettes"])
        if (box["active"])
            return " console teleport " + std::to_string(box["x"].get<double>()) + " " +
                   std::to_string(box["y"].get<double>()) + "\n";
    return "";
}

TEST(StageSounds, EveryMomentHasItsSoundAndTheSwitchSilencesThemAll) {
    const std::string to_box = ToBox(1);
    ASSERT_FALSE(to_box.empty());
    // Build a house, spin the roulette, buy the key and go through the door.
    const std::string script = At(1) + " console gold 30000\n" + At(1) + " tap SwitchActionBtn:2\n" + At(1.2) +
                               " tap DoAction\n" + At(2) + to_box + At(2.5) + " tap ShowAD:3\n" + At(8.5) +
                               " tap Roll\n" + At(17) + " console gold 30000\n" + At(17.2) + " tap BuyFinalKey\n" +
                               At(17.4) + " console teleport goal\n";
    const struct {
        const char* what;
        bool effects;
    } cases[] = {{"effects on", true}, {"effects off", false}};
    for (const auto& c : cases) {
        stage_scenario::Options o;
        // The effects switched off on the lobby's settings page; the stage opens 0.3 s later then.
        if (!c.effects)
            o.lobby =
                "3.2 tap OpenSetting\n3.3 tap SetEffect:0\n3.4 tap CloseSetting\n3.5 tap OpenAdverPage\n"
                "3.6 tap StartGame\n";
        scenario::Result r = Play(script, End(21), o);
        ASSERT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.state["stage"].value("HasFinalKey", false), true) << c.what;
        const int on = c.effects ? 1 : 0;
        EXPECT_EQ(Sounds(r, "stage_start"), on) << c.what;
        EXPECT_EQ(Sounds(r, "key_bought"), on) << c.what;
        EXPECT_EQ(Sounds(r, "door_enter"), on) << c.what;
        EXPECT_EQ(Sounds(r, "roulette_prize"), on) << c.what;
        EXPECT_EQ(Sounds(r, "gameClear"), on) << c.what;
        if (c.effects) {
            // OpenAdverPage, StartGame, the action bar, DoAction, ShowAD, Roll, BuyFinalKey at least.
            EXPECT_GE(Sounds(r, "ui_tap"), 7) << c.what;
            EXPECT_GE(Sounds(r, "roulette_tick"), 10) << "the wheel passes many sectors";
        } else {
            int effects = 0;
            for (auto& e : r.of_kind("sound")) {
                const std::string source = e.value("source", "");
                // The taps on the settings page itself sound: the switch goes off with its tap.
                if (e.value("t", 0.0) > 3.35 && source != "background" && source != "loading" && source != "player")
                    ++effects;
            }
            EXPECT_EQ(effects, 0) << "no effect is asked for once the effects are off";
        }
    }
}

}  // namespace
