// PathUpdate: the stage's navigation graph refreshed at once and every 3 seconds of game time.
#include <gtest/gtest.h>

#include "actors/PathUpdate.hpp"
#include "engine/collider.hpp"
#include "engine/navigation.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

using namespace engine;

namespace {

constexpr double kFrame = 1.0 / 60;

struct Stage {
    World world;
    SceneObject* house = nullptr;
    Stage() {
        world.navigation().configure({{0, 0}, 10, 10, 1, 1u << 3, false, 0.05f});
        world.frame(kFrame);  // the first full scan: an empty field
        house = &world.create_object("House");
        house->set_layer(3);
        house->set_position({4.5f, 4.5f});
        house->add_component<BoxCollider>();
    }
    bool blocked() { return !world.navigation().grid().walkable({4, 4, 0}); }
    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) world.frame(kFrame);
    }
};

}  // namespace

TEST(PathUpdate, RefreshesAtOnceAndThenEveryThreeSecondsOfGameTime) {
    Stage s;
    s.world.begin_build();  // as a scene builder does: the fields are set before creation
    auto& update = s.world.create_object("PathUpdate").add_component<PathUpdate>();
    update.path = &s.world.navigation();
    update.bound = {{5, 5, 0}, {5, 5, 0}};
    s.world.end_build();
    s.world.frame(kFrame);
    EXPECT_TRUE(s.blocked());

    // A house moved away without a point refresh frees its cell only at the next periodic one.
    s.house->set_position({8.5f, 8.5f});
    s.run(2.9);
    EXPECT_TRUE(s.blocked());
    s.run(0.2);
    EXPECT_FALSE(s.blocked());

    // Paused game time pauses the refresh.
    s.house->set_position({4.5f, 4.5f});
    s.world.set_time_scale(0);
    s.run(6);
    EXPECT_FALSE(s.blocked());
    s.world.set_time_scale(1);
    s.run(3.05);
    EXPECT_TRUE(s.blocked());
}
