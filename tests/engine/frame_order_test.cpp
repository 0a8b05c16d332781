// The frame: its fixed order, first-frame hooks, physics steps per frame and deferred removal.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {

using Trace = std::vector<std::string>;

// Adds its note each time the wait ends, so the first one comes a full wait after the launch. It
// never returns by itself; it ends with the component that launched it.
Routine note_each(Wait wait, const char* what, Trace& trace) {
    for (;;) {
        co_await wait;
        trace.push_back(what);
    }
}

// Writes every hook it gets into the trace.
struct Probe : Component {
    Trace* trace;
    explicit Probe(Trace* t) : trace(t) {}
    void on_create() override {
        trace->push_back("create");
        launch(note_each(next_physics_step(), "physics wait", *trace));
        launch(note_each(next_frame(), "frame wait", *trace));
        launch(note_each(wait_seconds(0), "seconds wait", *trace));
        launch(note_each(end_of_frame(), "end wait", *trace));
    }
    void on_first_frame() override { trace->push_back("first frame"); }
    void on_physics_step() override { trace->push_back("physics hook"); }
    void on_frame() override { trace->push_back("frame hook"); }
    void on_late_frame() override { trace->push_back("late hook"); }
};

// Its destructor marks the moment the object is really freed. The tests declare the trace after
// the World, so the trace dies first, and a Doomed has to be removed before the test ends.
struct Doomed : Component {
    Trace* trace;
    explicit Doomed(Trace* t) : trace(t) {}
    ~Doomed() override { trace->push_back("removed"); }
};

struct Remover : Component {
    SceneObject* target = nullptr;
    void on_frame() override {
        if (target) world().destroy(*target);
        target = nullptr;
    }
};

TEST(FrameOrder, OneFrameRunsItsPhasesInTheFixedOrder) {
    World w;
    Trace trace;
    w.scenes().register_builder("Next", [&](World&) { trace.push_back("next scene built"); });
    w.set_scene_listener([&](const std::string& name) { trace.push_back("scene " + name); });
    w.set_draw([&] { trace.push_back("draw"); });

    SceneObject& probe = w.create_object("probe");
    w.keep_alive(probe);
    probe.add_component<Probe>(&trace);

    SceneObject& canvas = w.create_object("canvas");
    canvas.add_component<Canvas>();
    SceneObject& button_obj = canvas.add_child("button");
    button_obj.set_local_position({100, 100, 0});
    button_obj.add_component<Button>().on_click = [&] {
        trace.push_back("input");
        // Asked for in the input phase, yet the new scene is expected last, after the queued
        // removal.
        w.scenes().load("Next");
    };
    SceneObject& doomed = w.create_object("doomed");
    doomed.add_component<Doomed>(&trace);
    w.create_object("remover").add_component<Remover>().target = &doomed;

    // Drops the create note, which is written as soon as the component is added.
    trace.clear();
    w.input().push_pointer({PointerPhase::down, 0, {100, 100}});
    w.input().push_pointer({PointerPhase::up, 0, {100, 100}});
    // 0.05 seconds hold two whole steps of 0.02; the remaining 0.01 runs none.
    w.frame(0.05);  // two physics steps
    const Trace expected = {
        "input",        "first frame", "physics hook", "physics wait",     "physics hook",
        "physics wait", "frame hook",  "frame wait",   "seconds wait",     "late hook",
        "draw",         "end wait",    "removed",      "next scene built", "scene Next",
    };
    EXPECT_EQ(trace, expected);
}

// Launches a routine that notes every physics step from the hook of the first two steps.
struct StepLauncher : Component {
    Trace* trace;
    int steps = 0;
    explicit StepLauncher(Trace* t) : trace(t) {}
    // These waits begin inside the hook, before the step ends its own physics waits, and still
    // have to sit that step out.
    void on_physics_step() override {
        ++steps;
        trace->push_back("step " + std::to_string(steps));
        if (steps == 1) launch(note_each(next_physics_step(), "hook 1", *trace));
        if (steps == 2) launch(note_each(next_physics_step(), "hook 2", *trace));
    }
};

TEST(FrameOrder, PhysicsWaitsBegunDuringAStepEndInTheNextOneInTheOrderTheyBegan) {
    World w;
    Trace trace;
    SceneObject& obj = w.create_object("launcher");
    auto& launcher = obj.add_component<StepLauncher>(&trace);
    launcher.launch(note_each(next_physics_step(), "early", trace));
    w.frame(0.06);  // three physics steps
    // Hook 1 begins to wait in the hook of step 1, before early wakes and waits anew, so it leads
    // in step 2. In step 3 hook 2 leads for the same reason, followed by hook 1 and early in the
    // order they waited again.
    const Trace expected = {
        "step 1", "early",                      // hook 1 began in this step
        "step 2", "hook 1", "early",            // hook 2 began in this step
        "step 3", "hook 2", "hook 1", "early",  // every wait began before it
    };
    EXPECT_EQ(trace, expected);
}

struct Life : Component {
    Trace* trace;
    explicit Life(Trace* t) : trace(t) {}
    // Between frames the number is that of the last frame run: an object made before the first
    // frame is tagged @0, and one shown between frames 2 and 3 is tagged @2.
    std::string tag() const { return object().name() + "@" + std::to_string(world().time().frame); }
    void on_create() override { trace->push_back("create " + tag()); }
    void on_first_frame() override { trace->push_back("first " + tag()); }
    void on_frame() override { trace->push_back("frame " + tag()); }
};

// On frame 2 it makes a new object with a Life, and gives itself another one.
struct Maker : Component {
    Trace* trace;
    explicit Maker(Trace* t) : trace(t) {}
    void on_frame() override {
        if (world().time().frame != 2) return;
        world().create_object("made").add_component<Life>(trace);
        object().add_component<Life>(trace);
    }
};

// A component created in mid-frame gets its first-frame hook and its first frame hook in the next
// frame, in that order. Hiding and showing it again later repeats neither the creation nor the
// first-frame hook.
TEST(FrameOrder, FirstFrameHooksRunOnceInALifeOnTheFrameAfterCreationOrShowing) {
    World w;
    Trace trace;
    SceneObject& maker = w.create_object("maker");
    maker.add_component<Maker>(&trace);
    SceneObject& shy = w.create_object("shy");
    shy.set_active(false);
    shy.add_component<Life>(&trace);  // created only once shown
    SceneObject& early = w.create_object("early");
    early.add_component<Life>(&trace);

    w.frame(1.0 / 60);     // frame 1
    w.frame(1.0 / 60);     // frame 2: the maker makes two
    shy.set_active(true);  // between frames 2 and 3
    w.frame(1.0 / 60);     // frame 3
    early.set_active(false);
    early.set_active(true);
    shy.set_active(false);
    shy.set_active(true);
    w.frame(1.0 / 60);  // frame 4: no first frame again
    // In frame 3 the first-frame hooks follow the order of creation: made, maker, shy. The frame
    // hooks follow the order in which the components were added, so shy leads there although it
    // was created last.
    const Trace expected = {
        "create early@0", "first early@1", "frame early@1", "create made@2",
        "create maker@2", "frame early@2",  // the maker's hook comes first
        "create shy@2",   "first made@3",  "first maker@3", "first shy@3",
        "frame shy@3",    "frame early@3", "frame made@3",  "frame maker@3",
        "frame shy@4",    "frame early@4", "frame made@4",  "frame maker@4",
    };
    EXPECT_EQ(trace, expected);
}

struct StepCounter : Component {
    int steps = 0;
    void on_physics_step() override { ++steps; }
};

// The step count is the scaled time divided by 0.02, with at most 16 steps in a frame. Half speed
// for a second gives 0.5 / 0.02 = 25. A half-second frame would need 25 but stops at 16, so two
// give 32. Ten minutes, 600 / 0.02 = 30000, would reveal rounding errors that pile up.
TEST(FrameOrder, PhysicsStepsFollowGameTimeInFixedSteps) {
    struct Case {
        const char* name;
        double dt;
        double time_scale;
        int frames;
        int steps;
    };
    const Case cases[] = {
        {"60 Hz", 1.0 / 60, 1, 60, 50},
        {"30 Hz", 1.0 / 30, 1, 30, 50},
        {"10 Hz", 0.1, 1, 10, 50},
        {"half-second frames stop at 16 steps", 0.5, 1, 2, 32},
        {"frozen", 1.0 / 60, 0, 60, 0},
        {"half speed", 1.0 / 60, 0.5, 60, 25},
        {"ten minutes at 60 Hz", 1.0 / 60, 1, 36000, 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.set_time_scale(c.time_scale);
        StepCounter& counter = w.create_object("counter").add_component<StepCounter>();
        for (int i = 0; i < c.frames; ++i) w.frame(c.dt);
        EXPECT_EQ(counter.steps, c.steps);
        // Real time ignores the scale and the step limit, so the frozen case still counts its full
        // second. Game time is held back with the steps: the limited case must stay near 32 * 0.02
        // = 0.64.
        EXPECT_NEAR(w.time().real_time, c.frames * c.dt, 1e-6);
        // Game time never runs ahead of the physics by a step or more.
        EXPECT_LT(std::abs(w.time().game_time - c.steps * Time::physics_step), Time::physics_step);
    }
}

// Removing a parent takes its child along, so each queue must end alike: the child is freed once,
// after the end-of-frame wait, and nothing is left over.
TEST(FrameOrder, RemovalWaitsForTheEndOfTheFrame) {
    // Which of a parent and its child are queued, in which order, and how often.
    struct Case {
        const char* name;
        std::vector<const char*> queue;
    };
    const Case cases[] = {
        {"the parent", {"parent"}},
        {"the child, then the parent", {"child", "parent"}},
        {"the parent, then the child", {"parent", "child"}},
        {"the parent twice", {"parent", "parent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Trace trace;
        SceneObject& parent = w.create_object("parent");
        SceneObject& child = parent.add_child("child");
        child.add_component<Doomed>(&trace);
        Probe& probe = child.add_component<Probe>(&trace);
        (void)probe;
        // Gets the first-frame hook out of the way. Its 1/60 of a second is too short for a
        // physics step; the next frame brings the sum to 1/30, enough for one, hence the single
        // physics hook expected below.
        w.frame(1.0 / 60);
        for (const char* name : c.queue) w.destroy(name == std::string("parent") ? parent : child);
        trace.clear();
        w.frame(1.0 / 60);
        // The queued objects live through the frame, end-of-frame waits included.
        const Trace expected = {"physics hook", "physics wait", "frame hook", "frame wait",
                                "seconds wait", "late hook",    "end wait",   "removed"};
        EXPECT_EQ(trace, expected);
        EXPECT_EQ(w.find("parent"), nullptr);
        EXPECT_EQ(w.find("child"), nullptr);
        EXPECT_EQ(w.component_count(), 0u);
        // The four routines of Probe never return by themselves, so a count of zero shows that the
        // removal ended them.
        EXPECT_EQ(w.scheduler().live_count(), 0u);
    }
}

TEST(FrameOrder, AQueuedRemovalOfAnObjectThatASceneSwitchTookIsDropped) {
    World w;
    w.scenes().register_builder("Empty", [](World&) {});
    SceneObject& old = w.create_object("old");
    SceneObject& inner = old.add_child("inner");
    // This only queues the object. The scene switch then removes it with its parent, before a
    // frame gets to the queue, so the frame must not touch the entry left behind.
    w.destroy(inner);
    w.switch_scene_now("Empty");
    w.frame(1.0 / 60);
    // The builder of Empty makes nothing, so any root found here would be a leftover.
    EXPECT_TRUE(w.roots().empty());
}

}  // namespace
}  // namespace engine
