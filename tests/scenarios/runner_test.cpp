// The headless runner: its command line, its script, and how a script reaches the game's widgets.
#include <gtest/gtest.h>

#include "app/HeadlessRunner.hpp"
#include "app/Options.hpp"
#include "app/Script.hpp"
#include "app/ScriptDriver.hpp"
#include "engine/scene_object.hpp"
#include "engine/scripted_ads.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

namespace {

using app::UsageError;

// Every argument list here must make parse_options throw UsageError with the fault in its message.
// Another exception type is not caught by the loop and fails the test.
TEST(RunnerOptions, BadArgumentsAreNamed) {
    struct Case {
        std::vector<std::string> args;
        // Text the message must contain. Where the fault is a value the quotes are part of the
        // match, so '-3' has to be reported as a whole.
        std::string names;
    };
    // Two cases are about what goes together or is left blank: --at without --screenshot must
    // point to the missing option, and an empty --settings path is refused.
    const std::vector<Case> cases = {
        {{"--frobnicate"}, "'--frobnicate'"}, {{"--seed"}, "--seed needs a value"},
        {{"--seed", "-3"}, "'-3'"},           {{"--seed", "12x"}, "'12x'"},
        {{"--seconds", "soon"}, "'soon'"},    {{"--seconds", "-1"}, "'-1'"},
        {{"--set", "NOVALUE"}, "'NOVALUE'"},  {{"--set", "=5"}, "'=5'"},
        {{"--at", "3"}, "--screenshot"},      {{"--settings", ""}, "--settings"},
    };
    for (auto& c : cases) {
        try {
            app::parse_options(c.args);
            ADD_FAILURE() << "accepted " << c.args[0];
        } catch (const UsageError& e) { EXPECT_NE(std::string(e.what()).find(c.names), std::string::npos) << e.what(); }
    }
}

TEST(RunnerOptions, SetStoresWholeNumbersAsIntsAndTheRestAsText) {
    auto o = app::parse_options({"--headless", "--seed", "7", "--set", "STAGE=105", "--set", "Language=ENGLISH",
                                 "--set", "X=1.5", "--set", "EMPTY=", "--screenshot", "a.png", "--at", "2.5"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(*o.seed, 7u);
    ASSERT_EQ(o.overrides.size(), 4u);
    EXPECT_TRUE(o.overrides[0].is_int);
    EXPECT_EQ(o.overrides[0].int_value, 105);
    EXPECT_FALSE(o.overrides[1].is_int);
    EXPECT_EQ(o.overrides[1].value, "ENGLISH");
    // Only whole numbers become ints, so 1.5 stays text. An empty value, as in EMPTY=, is accepted
    // as text, while a missing name, as in =5 above, is an error.
    EXPECT_FALSE(o.overrides[2].is_int);
    EXPECT_FALSE(o.overrides[3].is_int);
    EXPECT_DOUBLE_EQ(*o.screenshot_at, 2.5);
}

TEST(RunnerScript, BadLinesAreNamedWithTheirLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1 jump", "s.txt:1: unknown verb 'jump'"},        {"# fine\nsoon tap X", "s.txt:2: expected a time"},
        {"-1 tap X", "s.txt:1: expected a time"},          {"2", "s.txt:1: expected a verb"},
        {"1 tap", "s.txt:1: tap needs one object path"},   {"1 tap A B", "s.txt:1: tap needs"},
        {"1 hold 1", "s.txt:1: hold needs two numbers"},   {"1 hold up left", "s.txt:1: hold needs two numbers"},
        {"1 release now", "s.txt:1: release takes no"},    {"1 ad maybe", "s.txt:1: ad needs one of"},
        {"1 console", "s.txt:1: console needs a command"}, {"1 key", "s.txt:1: key needs one key name"},
    };
    for (auto& [text, message] : cases) {
        try {
            app::parse_script(text, "s.txt");
            ADD_FAILURE() << "accepted " << text;
        } catch (const UsageError& e) { EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what(); }
    }
}

TEST(RunnerScript, CommentsBlankLinesAndTimeOrder) {
    auto s = app::parse_script("# start\n\n2 tap B   # later\n1 console gold 500\n1 tap A\n", "s");
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].verb, "console");
    EXPECT_EQ(s[0].rest, "gold 500");
    EXPECT_EQ(s[1].args[0], "A");  // equal times keep the file's order
    EXPECT_EQ(s[2].line, 3);
}

// A small scene: two buttons, one covered by a panel, a hidden one, a joystick pad.
struct TestScene {
    // The widget callbacks set up below capture this, so a scene must stay at its address, neither
    // copied nor moved, while its world runs.
    engine::World world;
    int clicks_a = 0, clicks_covered = 0;
    std::vector<engine::vec2> drags;
    int ups = 0;

    TestScene() {
        world.begin_build();
        auto& ui = world.create_object("UI");
        ui.add_component<engine::Canvas>(0);
        auto& a = world.create_object("ButtonA", &ui);
        a.set_position({200, 200, 0});
        a.add_component<engine::Button>().on_click = [this] { ++clicks_a; };
        auto& covered = world.create_object("Covered", &ui);
        covered.set_position({600, 300, 0});
        covered.add_component<engine::Button>().on_click = [this] { ++clicks_covered; };
        // Made after Covered and centred on the same point, so the panel lies over it. At 400 by
        // 400 it reaches from x 400 to 800, which leaves ButtonA at x 200 free.
        auto& panel = world.create_object("Panel", &ui);
        panel.set_position({600, 300, 0});
        panel.add_component<engine::Image>().size = {400, 400};
        auto& hidden = world.create_object("Hidden", &ui);
        hidden.add_component<engine::Button>();
        hidden.set_active(false);
        auto& pad = world.create_object("JoyStick", &ui);
        pad.set_position({1100, 150, 0});
        auto& drag = pad.add_component<engine::DragArea>();
        drag.size = {200, 200};
        drag.on_drag = [this](engine::vec2 p) { drags.push_back(p); };
        drag.on_up = [this](engine::vec2) { ++ups; };
        world.end_build();
        // The handler gets the words after the command's name. An empty return means success;
        // other text is reported as the command's failure.
        world.console().add("ping", [](const std::vector<std::string>& a) {
            return a.size() == 1 ? std::string() : std::string("ping needs one word");
        });
    }

    // Runs a script on this scene for the given time and returns the driver's failures. The world
    // outlives the run, so tests can read its counters, clock and adverts afterwards.
    std::vector<std::string> play(const std::string& text, double seconds) {
        app::ScriptDriver driver(world, app::parse_script(text, "t"), "t");
        app::Options o;
        o.seconds = seconds;
        app::HeadlessRunner(world, o, &driver, {}).run();
        return driver.failures();
    }
};

TEST(RunnerScript, TapsGoThroughPointerRoutingLikeAFinger) {
    TestScene s;
    auto failures =
        s.play("0.1 tap ButtonA\n0.2 tap UI/ButtonA\n0.3 tap Covered\n0.4 tap Hidden\n0.5 tap Nothing\n", 1);
    // A bare name and a path from the canvas both reach the same button, hence two clicks.
    EXPECT_EQ(s.clicks_a, 2);
    EXPECT_EQ(s.clicks_covered, 0);  // the panel on top takes the touch
    // The tap on Covered is not a failure: the object is shown, so the touch is sent and merely
    // lands on the panel. Only a hidden or unknown object is reported.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("t:4: tap: no shown object 'Hidden'"), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("'Nothing'"), std::string::npos);
}

TEST(RunnerScript, HoldDragsTheJoystickToItsRimAndReleaseLetsGo) {
    TestScene s;
    s.play("0.1 hold 1 0\n0.2 hold 0 -5\n0.3 release\n", 1);
    // One drag for each hold: the frames in between, with the stick held still, add none.
    ASSERT_EQ(s.drags.size(), 2u);
    // The pad's centre is (1100, 150) and half its size is 100, so a hold of 1 0 lands at x 1100 +
    // 100 = 1200. The second hold, 0 -5, is cut to the rim: y is 150 - 100 = 50, not 150 - 500.
    EXPECT_FLOAT_EQ(s.drags[0].x, 1200);
    EXPECT_FLOAT_EQ(s.drags[0].y, 150);
    EXPECT_FLOAT_EQ(s.drags[1].x, 1100);
    EXPECT_FLOAT_EQ(s.drags[1].y, 50);
    EXPECT_EQ(s.ups, 1);
}

TEST(RunnerScript, ConsoleAndAdvertAnswers) {
    TestScene s;
    auto failures = s.play("0.1 console ping x\n0.2 console ping\n0.3 console nothing\n0.4 ad unready\n", 1);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("ping needs one word"), std::string::npos);
    EXPECT_NE(failures[1].find("unknown console command 'nothing'"), std::string::npos);
    EXPECT_FALSE(s.world.ads().is_ready("rewardedVideo"));
}

TEST(RunnerTiming, FramesAreFixedAndTheRunEndsWithTheScript) {
    TestScene s;
    s.play("1 tap ButtonA\n", 10);
    // 10 seconds at 60 frames a second.
    EXPECT_EQ(s.world.time().frame, 600u);  // --seconds wins over the script's end
    EXPECT_NEAR(s.world.time().real_time, 10, 1e-9);

    // A fresh scene, since the first one's clock has already run. The driver is built by hand
    // because play() always sets seconds, and here it must stay unset for the script to decide the
    // end.
    TestScene t;
    app::ScriptDriver driver(t.world, app::parse_script("1 tap ButtonA\n", "t"), "t");
    app::Options o;
    app::HeadlessRunner(t.world, o, &driver, {}).run();
    EXPECT_EQ(t.clicks_a, 1);
    // 60 frames lead up to second 1, the tap falls in the 61st, and the run stops after the 62nd.
    EXPECT_EQ(t.world.time().frame, 62u);  // the tap's frame and one more
}

}  // namespace
