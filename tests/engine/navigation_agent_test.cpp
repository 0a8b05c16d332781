// Path agents: walking around obstacles to a moving target, and standing still with search off.
#include <gtest/gtest.h>

#include "engine/collider.hpp"
#include "engine/destination_setter.hpp"
#include "engine/navigation.hpp"
#include "engine/path_agent.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

using namespace engine;

namespace {

// Runs a wolf with a path agent in a small physics world, frame by frame, and checks where it
// walks and how fast. The fixture puts the wolf and its target on opposite sides of the trees,
// with a DestinationSetter linking the target to the agent. The tests then move the target or
// switch the search off and on between frames.
constexpr double kFrame = 1.0 / 60;

// A 14 x 8 field split by a row of trees at x = 6, open only at the top two cells.
struct Field {
    World world;
    SceneObject* wolf = nullptr;
    SceneObject* target = nullptr;
    PathAgent* agent = nullptr;

    Field() {
        SceneObject& trees = world.create_object("Trees");
        trees.set_layer(4);
        auto& map = trees.add_component<TileMap>();
        map.set_tileset({{0, "tree", "Tree"}});
        map.resize({{0, 0, 0}, {14, 8, 1}});
        for (int y = 0; y < 6; ++y) map.set_tile({6, y, 0}, 0);
        trees.add_component<TileMapCollider>();
        // The mask 1u << 4 picks layer 4, the one the trees were put on; the two must agree or the
        // trees would not block the grid.
        world.navigation().configure({{0, 0}, 14, 8, 1, 1u << 4, false, 0.05f});

        target = &world.create_object("Target");
        target->set_position({11.5f, 1.5f});
        wolf = &world.create_object("Wolf");
        wolf->set_position({2.5f, 1.5f});
        wolf->add_component<RigidBody>();
        wolf->add_component<CircleCollider>(0.35f);
        agent = &wolf->add_component<PathAgent>();
        agent->max_speed = 3;
        wolf->add_component<DestinationSetter>().target = target;
    }
    // Tests the wolf's centre against the tree column, widened by 0.01 on both sides in x; rows 6
    // and 7 are the gap.
    bool in_trees(vec3 p) const { return p.x >= 6 - 0.01f && p.x < 7 + 0.01f && p.y < 6; }
};

}  // namespace

TEST(NavigationAgent, WalksAroundObstaclesToAMovingTarget) {
    Field f;
    float fastest = 0;
    bool went_up_first = false;
    int frames = 0;
    // Allows 720 frames, 12 seconds. The way through the gap is roughly 12 units, so about 4
    // seconds at speed 3.
    for (; frames < 60 * 12; ++frames) {
        if (frames < 180) f.target->set_position({11.5f, 1.5f + frames * 0.01f});  // drifts up, then waits
        f.world.frame(kFrame);
        EXPECT_FALSE(f.in_trees(f.wolf->position())) << "frame " << frames;
        vec2 v = f.agent->desired_velocity();
        fastest = std::max(fastest, v.length());
        if (frames == 20) went_up_first = v.y > v.x * 0.5f && v.x > 0;  // heading for the gap up the row
        // Arrival counts only after frame 180, once the target has come to rest at y = 3.29.
        if (frames > 180 && distance(f.wolf->position(), f.target->position()) < f.agent->end_reached_distance + 0.05f)
            break;
    }
    EXPECT_TRUE(went_up_first);
    EXPECT_LE(fastest, f.agent->max_speed + 1e-3f);
    EXPECT_GT(fastest, f.agent->max_speed * 0.9f);
    // The count reaches 720 only if the loop never broke out.
    ASSERT_LT(frames, 60 * 12) << "never arrived; at " << f.wolf->position().x << ", " << f.wolf->position().y;
    for (int i = 0; i < 30; ++i) f.world.frame(kFrame);
    EXPECT_TRUE(f.agent->reached_end());
    EXPECT_LT(f.agent->desired_velocity().length(), 0.05f);
    EXPECT_LT(distance(f.wolf->position(), f.target->position()), 0.3f);
}

TEST(NavigationAgent, WithSearchOffItPlansNothingAndStops) {
    Field f;
    for (int i = 0; i < 30; ++i) f.world.frame(kFrame);
    ASSERT_TRUE(f.agent->has_path());
    // Makes sure the wolf is really walking first, so that the zero speeds below mean something.
    ASSERT_GT(f.agent->desired_velocity().length(), 1.0f);

    f.agent->can_search = false;
    f.world.frame(kFrame);
    f.world.frame(kFrame);
    EXPECT_FALSE(f.agent->has_path());
    EXPECT_EQ(f.agent->desired_velocity(), (vec2{0, 0}));
    EXPECT_EQ(f.wolf->get_component<RigidBody>()->velocity(), (vec2{0, 0}));

    vec3 stood = f.wolf->position();
    // On the wolf's own side of the trees, so no obstacle explains its standing still.
    f.target->set_position({1.5f, 6.5f});  // a new destination arrives, but nothing is planned
    for (int i = 0; i < 60; ++i) f.world.frame(kFrame);
    EXPECT_FALSE(f.agent->has_path());
    EXPECT_LT(distance(f.wolf->position(), stood), 1e-3f);

    // Code may move the body itself meanwhile; the agent does not fight it.
    f.wolf->set_position({3.5f, 3.5f});
    f.world.frame(kFrame);
    EXPECT_LT(distance(f.wolf->position(), vec3{3.5f, 3.5f, 0}), 1e-3f);

    // The target has not moved since, so the agent must plan again without being given a new
    // destination.
    f.agent->can_search = true;
    for (int i = 0; i < 30; ++i) f.world.frame(kFrame);
    EXPECT_TRUE(f.agent->has_path());
    EXPECT_GT(distance(f.wolf->position(), vec3{3.5f, 3.5f, 0}), 0.5f);
}
