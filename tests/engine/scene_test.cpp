// Scenes: replacing the scene, persistent objects, the active name and background loading.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {

// The flag belongs to the test, so the end of a component can be checked after the object itself
// is gone. A component reached by reference, as main_alive is, may only be read while its object
// lives.
struct Alive : Component {
    bool* gone;
    int resumes = 0;
    explicit Alive(bool* g) : gone(g) {}
    ~Alive() override { *gone = true; }
    void on_create() override { launch(tick()); }
    // The wait comes before the count, so launching adds nothing and each later wake-up adds one.
    // The loop has no end of its own: the routine stops only with its owner, which the live count
    // in the first test relies on.
    Routine tick() {
        for (;;) {
            co_await next_frame();
            ++resumes;
        }
    }
};

struct SceneEvents {
    std::vector<std::string> names;
    void attach(World& w) {
        w.events().set_sink([this](std::string_view kind, const nlohmann::json& fields) {
            if (kind == "scene") names.push_back(fields.at("name").get<std::string>());
        });
    }
};

TEST(Scene, ReplacingTheSceneKeepsOnlyThePersistentObjects) {
    World w;
    SceneEvents events;
    events.attach(w);
    bool a_gone = false, a_child_gone = false, main_gone = false, b_gone = false;
    w.scenes().register_builder("A", [&](World& world) {
        SceneObject& a = world.create_object("a");
        a.add_component<Alive>(&a_gone);
        a.add_child("a child").add_component<Alive>(&a_child_gone);
    });
    w.scenes().register_builder("B", [&](World& world) { world.create_object("b").add_component<Alive>(&b_gone); });

    SceneObject& main_ui = w.create_object("MainUI");
    Alive& main_alive = main_ui.add_component<Alive>(&main_gone);
    main_ui.add_child("lobby");
    // MainUI is made outside any builder and must be marked before the first switch, since the
    // switch to A would already drop it. The child lobby has no mark of its own and has to come
    // through with its parent.
    w.keep_alive(main_ui);

    w.switch_scene_now("A");
    EXPECT_EQ(w.scenes().active_name(), "A");
    w.frame(1.0 / 60);
    w.scenes().load("B");
    EXPECT_EQ(w.scenes().active_name(), "A") << "the switch waits for the end of the frame";
    EXPECT_NE(w.find("a"), nullptr);
    w.frame(1.0 / 60);

    EXPECT_EQ(w.scenes().active_name(), "B");
    EXPECT_TRUE(a_gone);
    EXPECT_TRUE(a_child_gone);
    EXPECT_FALSE(main_gone);
    EXPECT_FALSE(b_gone);
    EXPECT_EQ(w.find("a"), nullptr);
    EXPECT_NE(w.find("b"), nullptr);
    EXPECT_NE(w.find("MainUI/lobby"), nullptr);
    // The two left are the routines of MainUI and b; those of a and its child must be gone.
    EXPECT_EQ(w.scheduler().live_count(), 2u) << "the routines of the old scene ended with it";
    w.frame(1.0 / 60);
    // Three calls of frame have passed since the component was added: one in A, the one that ended
    // with the switch, and one in B.
    EXPECT_EQ(main_alive.resumes, 3) << "a persistent object's routines go on across the switch";
    EXPECT_EQ(events.names, (std::vector<std::string>{"A", "B"}));

    // An unknown scene is reported once and changes nothing.
    w.log().capture(true);
    w.scenes().load("Nowhere");
    w.frame(1.0 / 60);
    // Even for an unknown name a handle comes back that can be read, and its done stays false. The
    // log ends with two lines, one for load and one for load_async, so the sixty frames in between
    // must not repeat the report.
    auto held = w.scenes().load_async("Nowhere");
    for (int i = 0; i < 60; ++i) w.frame(1.0 / 60);
    EXPECT_EQ(w.scenes().active_name(), "B");
    EXPECT_EQ(w.log().captured().size(), 2u);
    EXPECT_TRUE(w.log().contains("Nowhere"));
    EXPECT_FALSE(held->done);
}

// Kept outside the component because the Loader is destroyed with its scene when Target takes
// over, while the test still reads the handle and the frame number afterwards.
struct LoadState {
    std::shared_ptr<SceneLoad> op;
    bool release = false;
    uint64_t allowed_in = 0;
};

// Holds the load back until told, then allows it from a routine, as the loading screen does.
struct Loader : Component {
    LoadState* state;
    explicit Loader(LoadState* s) : state(s) {}
    void on_first_frame() override {
        state->op = world().scenes().load_async("Target");
        // The hold is set in the same call that starts the load, before another frame can carry
        // the load to its end.
        state->op->allow_activation = false;
        launch(wait_and_allow());
    }
    Routine wait_and_allow() {
        while (!state->release) co_await next_frame();
        state->op->allow_activation = true;
        state->allowed_in = world().time().frame;
    }
};

TEST(Scene, ABackgroundLoadStopsAtNinetyPercentUntilActivationIsAllowed) {
    World w;
    SceneEvents events;
    events.attach(w);
    // Half a second at 60 frames a second is 30 frames, so progress must stay below 0.9 before
    // frame 30. The loop runs 120 frames, four times as long, so only the hold can still be
    // stopping the load by then.
    w.scenes().set_load_seconds(0.5);
    uint64_t built_in = 0;
    LoadState state;
    w.scenes().register_builder("Loading",
                                [&](World& world) { world.create_object("loader").add_component<Loader>(&state); });
    w.scenes().register_builder("Target", [&](World& world) { built_in = world.time().frame; });
    w.switch_scene_now("Loading");
    std::shared_ptr<SceneLoad> op;

    float last = 0;
    for (int frame = 1; frame <= 120; ++frame) {
        w.frame(1.0 / 60);
        op = state.op;
        ASSERT_TRUE(op);
        EXPECT_GE(op->progress, last);
        EXPECT_LE(op->progress, 0.9f);
        if (frame < 30) { EXPECT_LT(op->progress, 0.9f) << frame; }
        last = op->progress;
    }
    EXPECT_GE(op->progress, 0.9f) << "loaded, as far as a held load goes";
    EXPECT_FALSE(op->done);
    EXPECT_EQ(w.scenes().active_name(), "Loading");

    state.release = true;
    w.frame(1.0 / 60);
    EXPECT_EQ(built_in, state.allowed_in) << "the switch comes at the end of the frame that allowed it";
    EXPECT_TRUE(op->done);
    EXPECT_EQ(w.scenes().active_name(), "Target");
    EXPECT_EQ(w.find("loader"), nullptr);
    w.frame(1.0 / 60);
    EXPECT_EQ(events.names, (std::vector<std::string>{"Loading", "Target"}));
}

}  // namespace
}  // namespace engine
