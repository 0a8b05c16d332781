// Ray casts and circle overlaps on layer masks, and tile map shapes that follow their tiles.
#include <gtest/gtest.h>

#include <functional>

#include "engine/collider.hpp"
#include "engine/physics.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

using namespace engine;

namespace {

SceneObject& box(World& w, const char* name, vec2 at, int layer, bool trigger = false, vec2 size = {1, 1}) {
    SceneObject& o = w.create_object(name);
    o.set_position(at);
    o.set_layer(layer);
    o.add_component<BoxCollider>(size).is_trigger = trigger;
    return o;
}

TileMap& tree_map(World& w, std::initializer_list<vec3i> trees, int layer = 4) {
    SceneObject& o = w.create_object("Trees");
    o.set_layer(layer);
    TileMap& map = o.add_component<TileMap>();
    map.set_tileset({{0, "tree", "Tree"}});
    map.resize({{0, 0, 0}, {10, 10, 1}});
    for (vec3i c : trees) map.set_tile(c, 0);
    o.add_component<TileMapCollider>();
    return map;
}

}  // namespace

TEST(PhysicsQueries, RayFindsTheNearestShapeOnItsMask) {
    World w;
    SceneObject& near_box = box(w, "near", {3, 0}, 1);
    SceneObject& far_box = box(w, "far", {6, 0}, 2);
    box(w, "area", {1.5f, 0}, 3, true, {0.4f, 0.4f});
    Physics& p = w.physics();

    RaycastHit hit = p.raycast({0, 0}, {2, 0}, 10, (1u << 1) | (1u << 2));  // direction need not be a unit
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.object, &near_box);
    EXPECT_EQ(hit.collider, near_box.get_component<BoxCollider>());
    EXPECT_NEAR(hit.point.x, 2.5f, 0.02f);
    EXPECT_NEAR(hit.distance, 2.5f, 0.02f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);

    struct Case {
        const char* what;
        vec2 origin, dir;
        float length;
        uint32_t mask;
        bool triggers;
        SceneObject* expected;  // nullptr: no hit
        float distance;
    } cases[] = {
        {"mask skips the nearer box", {0, 0}, {1, 0}, 10, 1u << 2, true, &far_box, 5.5f},
        {"too short to reach", {0, 0}, {1, 0}, 2.4f, 1u << 1, true, nullptr, 0},
        {"triggers count by default", {0, 0}, {1, 0}, 10, LayerTable::all, true, w.find("area"), 1.3f},
        {"unless told otherwise", {0, 0}, {1, 0}, 10, LayerTable::all, false, &near_box, 2.5f},
        {"starts inside a shape", {3.2f, 0.1f}, {1, 0}, 10, 1u << 1, true, &near_box, 0},
        {"pointing away", {0, 0}, {-1, 0}, 10, LayerTable::all, true, nullptr, 0},
        {"passes beside", {0, 0.8f}, {1, 0}, 10, LayerTable::all, true, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit h = p.raycast(c.origin, c.dir, c.length, c.mask, c.triggers);
        EXPECT_EQ(h.hit, c.expected != nullptr);
        EXPECT_EQ(h.object, c.expected);
        if (c.expected) { EXPECT_NEAR(h.distance, c.distance, 0.02f); }
    }
    RaycastHit inside = p.raycast({3.2f, 0.1f}, {1, 0}, 10, 1u << 1);
    EXPECT_NEAR(inside.point.x, 3.2f, 1e-5f);
}

TEST(PhysicsQueries, CircleOverlapListsEachColliderOnTheMaskOnce) {
    World w;
    SceneObject& a = box(w, "a", {1, 0}, 1);
    SceneObject& b = box(w, "b", {0, 1.2f}, 2, true);
    box(w, "corner", {1.2f, 1.2f}, 1, false, {0.4f, 0.4f});  // its box meets the circle's bounds, not the circle
    box(w, "hidden", {0, -1}, 1).set_active(false);
    TileMap& trees = tree_map(w, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    w.find("Trees")->set_position({-2, -1});  // cells (0..1, 0..1) now cover x in [-2, 0), y in [-1, 1)
    Physics& p = w.physics();

    auto all = p.overlap_circle({0, 0}, 1.0f);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(&all[0]->object(), &a);
    EXPECT_EQ(&all[1]->object(), &b);
    EXPECT_EQ(&all[2]->object(), &trees.object());  // three cells touched, one collider

    EXPECT_EQ(p.overlap_circle({0, 0}, 1.0f, 1u << 2).size(), 1u);
    EXPECT_EQ(p.overlap_circle({0, 0}, 1.0f, 1u << 2, false).size(), 0u);
    EXPECT_EQ(p.overlap_circle({0, 0}, 1.0f, 0).size(), 0u);
}

TEST(PhysicsQueries, RemovingATileFreesItsShapeAtOnce) {
    World w;
    TileMap& trees = tree_map(w, {{2, 0, 0}, {3, 0, 0}});
    SceneObject& mover = w.create_object("mover");
    mover.set_position({0.5f, 0.5f});
    mover.add_component<RigidBody>();
    mover.add_component<CircleCollider>(0.3f);
    w.frame(0.02);

    Physics& p = w.physics();
    EXPECT_EQ(p.raycast({0.5f, 0.5f}, {1, 0}, 10).object, &mover);  // it starts inside the mover
    EXPECT_EQ(p.raycast({0.5f, 0.5f}, {1, 0}, 10, 1u << 4).object, &trees.object());
    EXPECT_NEAR(p.raycast({0.5f, 0.5f}, {1, 0}, 10, 1u << 4).distance, 1.5f, 0.02f);

    trees.remove_tile({2, 0, 0});  // no step in between
    RaycastHit h = p.raycast({0.5f, 0.5f}, {1, 0}, 10, 1u << 4);
    EXPECT_NEAR(h.distance, 2.5f, 0.02f);
    EXPECT_TRUE(p.overlap_circle({2.5f, 0.5f}, 0.3f, 1u << 4).empty());

    trees.remove_tile({3, 0, 0});
    EXPECT_FALSE(p.raycast({0.5f, 0.5f}, {1, 0}, 10, 1u << 4));
    trees.set_tile({5, 0, 0}, 0);
    EXPECT_NEAR(p.raycast({0.5f, 0.5f}, {1, 0}, 10, 1u << 4).distance, 4.5f, 0.02f);

    // A body walking along the row now goes through where the trees were.
    mover.get_component<RigidBody>()->set_velocity({3, 0});
    for (int i = 0; i < 80; ++i) w.frame(0.02);
    EXPECT_NEAR(mover.position().x, 5.0f - 0.3f, 0.05f);  // stopped by the tree at cell 5
}

// Queries between steps see a map's tiles as they are now, however the map and its collider got
// there; most queries find no map changed since the one before.
TEST(PhysicsQueries, TileShapesFollowTheirMapAtTheNextQueryWhateverChangedInBetween) {
    struct Case {
        const char* what;
        std::function<void(World&, TileMap&, TileMapCollider&)> change;
        bool tree_at_5;
    };
    const Case cases[] = {
        {"nothing", [](World&, TileMap&, TileMapCollider&) {}, false},
        {"a tile set",
         [](World&, TileMap& m, TileMapCollider&) {
             m.set_tile({5, 0, 0}, 0);
         },
         true},
        {"a tile set and taken away",
         [](World& w, TileMap& m, TileMapCollider&) {
             m.set_tile({5, 0, 0}, 0);
             w.physics().overlap_circle({0, 0}, 0.1f);
             m.remove_tile({5, 0, 0});
         },
         false},
        {"a tile set while the collider is off, which a query sees, then the collider on",
         [](World& w, TileMap& m, TileMapCollider& c) {
             c.enabled = false;
             m.set_tile({5, 0, 0}, 0);
             w.physics().overlap_circle({0, 0}, 0.1f);
             c.enabled = true;
         },
         true},
        {"the collider off for a step with a tile set, then on",
         [](World& w, TileMap& m, TileMapCollider& c) {
             m.set_tile({5, 0, 0}, 0);
             w.physics().overlap_circle({0, 0}, 0.1f);
             c.enabled = false;
             w.frame(0.02);
             c.enabled = true;
         },
         true},
        {"a tile set while the map is hidden, then shown for a step",
         [](World& w, TileMap& m, TileMapCollider&) {
             m.object().set_active(false);
             w.frame(0.02);
             m.set_tile({5, 0, 0}, 0);
             w.physics().overlap_circle({0, 0}, 0.1f);
             m.object().set_active(true);
             w.frame(0.02);
         },
         true},
    };
    for (const Case& c : cases) {
        World w;
        TileMap& trees = tree_map(w, {{2, 0, 0}});
        w.frame(0.02);
        Physics& p = w.physics();
        ASSERT_EQ(p.overlap_circle({2.5f, 0.5f}, 0.3f, 1u << 4).size(), 1u) << c.what;
        c.change(w, trees, *trees.object().get_component<TileMapCollider>());
        EXPECT_EQ(p.overlap_circle({5.5f, 0.5f}, 0.3f, 1u << 4).size(), c.tree_at_5 ? 1u : 0u) << c.what;
        EXPECT_EQ(p.overlaps_circle({5.5f, 0.5f}, 0.3f, 1u << 4), c.tree_at_5) << c.what;
        EXPECT_TRUE(p.overlaps_circle({2.5f, 0.5f}, 0.3f, 1u << 4)) << c.what;
    }
}

// A shape on a child goes where its parents take it: a move, a turn or a new parent of any object
// above it moves its body at the next step, while a still object keeps its body where it was.
TEST(PhysicsQueries, ShapesFollowWhateverMovesTheirParents) {
    World w;
    SceneObject& farm = w.create_object("farm");
    SceneObject& pen = farm.add_child("pen");
    SceneObject& post = pen.add_child("post");
    post.set_local_position({1, 0});
    post.set_layer(3);
    post.add_component<CircleCollider>(0.2f);
    SceneObject& barn = w.create_object("barn");
    barn.set_position({-6, -6});
    Physics& p = w.physics();
    const uint32_t posts = 1u << 3;
    auto post_at = [&](vec2 at) { return p.overlap_circle(at, 0.05f, posts).size() == 1; };

    struct Case {
        const char* what;
        std::function<void()> change;
        vec2 expected;
    };
    const Case cases[] = {
        {"nothing moved", [] {}, {1, 0}},
        {"the grandparent moved",
         [&] {
             farm.set_position({3, 2});
         },
         {4, 2}},
        {"the parent turned a quarter",
         [&] {
             pen.set_local_rotation({0, 0, 90});
         },
         {3, 3}},
        {"the grandparent scaled",
         [&] {
             farm.set_local_scale({2, 2, 1});
         },
         {3, 4}},
        {"the parent went to the barn", [&] { pen.set_parent(&barn, false); }, {-6, -5}},
        {"the barn moved",
         [&] {
             barn.set_position({-6, 0});
         },
         {-6, 1}},
        {"the post left its parents", [&] { post.set_parent(nullptr, false); }, {1, 0}},
    };
    for (const Case& c : cases) {
        c.change();
        w.frame(0.02);
        EXPECT_TRUE(post_at(c.expected)) << c.what;
        // Still for a few steps, it stays (and the other layers' queries in between change nothing).
        for (int i = 0; i < 3; ++i) {
            w.frame(0.02);
            EXPECT_TRUE(p.overlap_circle(c.expected, 0.05f, 1u << 1).empty()) << c.what;
        }
        EXPECT_TRUE(post_at(c.expected)) << c.what << ", steps later";
    }
}

// A running body that the step moved goes where the game puts it next: its own move by code, or
// a move, turn or scale of its parent between two steps, is where its next step starts from.
TEST(PhysicsQueries, ARunningBodyStartsItsNextStepWhereverTheGamePutsIt) {
    World w;
    SceneObject& pen = w.create_object("pen");
    SceneObject& wolf = pen.add_child("wolf");
    wolf.set_layer(2);
    wolf.add_component<CircleCollider>(0.3f);
    auto& legs = wolf.add_component<RigidBody>();
    Physics& p = w.physics();
    auto run = [&] {
        legs.set_velocity({1, 0});
        w.frame(0.02);
    };
    for (int i = 0; i < 5; ++i) run();
    ASSERT_GT(wolf.position().x, 0.05f) << "the wolf runs";

    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"it only ran", [] {}},
        {"the wolf put back by code",
         [&] {
             wolf.set_position({-2, 1});
         }},
        {"the pen moved",
         [&] {
             pen.set_position({3, -2});
         }},
        {"the pen turned a quarter",
         [&] {
             pen.set_local_rotation({0, 0, 90});
         }},
        {"the pen scaled",
         [&] {
             pen.set_local_scale({2, 2, 1});
         }},
        {"the wolf's own place moved",
         [&] {
             wolf.set_local_position({0.5f, 4});
         }},
    };
    for (const auto& c : changes) {
        for (int i = 0; i < 3; ++i) run();  // moved by its steps
        c.change();
        const vec3 put = wolf.position();
        run();
        // One step of running from where it was put, not from where the last step left it.
        EXPECT_LT((wolf.position() - put).length(), 0.1f) << c.what;
        const vec3 at = wolf.position();
        EXPECT_EQ(p.overlap_circle({at.x, at.y}, 0.05f, 1u << 2).size(), 1u) << c.what << ": the shape is there";
    }
}

// A body moves as its type and locks say from the step after they change, whatever they were.
// A shape that stood for steps, with no RigidBody or a static one, runs from the step after it
// is given a body that moves, beside one that ran all along.
TEST(PhysicsQueries, AStandingShapeRunsFromTheStepAfterItIsGivenABodyThatMoves) {
    struct Case {
        const char* what;
        std::function<void(SceneObject&)> stand, run;
    };
    const Case cases[] = {
        {"given a RigidBody", [](SceneObject&) {}, [](SceneObject& o) { o.add_component<RigidBody>(); }},
        {"a static body made dynamic",
         [](SceneObject& o) { o.add_component<RigidBody>().set_type(BodyType::static_body); },
         [](SceneObject& o) { o.get_component<RigidBody>()->set_type(BodyType::dynamic); }},
        {"a static body made kinematic",
         [](SceneObject& o) { o.add_component<RigidBody>().set_type(BodyType::static_body); },
         [](SceneObject& o) { o.get_component<RigidBody>()->set_type(BodyType::kinematic); }},
    };
    for (const Case& c : cases) {
        World w;
        SceneObject& runner = w.create_object("runner");
        runner.add_component<CircleCollider>(0.3f);
        runner.add_component<RigidBody>();
        SceneObject& stone = w.create_object("stone");
        stone.set_position({0, 5});
        stone.add_component<CircleCollider>(0.3f);
        c.stand(stone);
        auto moved = [&](SceneObject& o) {
            const vec3 before = o.position();
            for (int i = 0; i < 10; ++i) {
                for (SceneObject* each : {&runner, &stone})
                    if (auto* rb = each->get_component<RigidBody>()) rb->set_velocity({2, 0});
                w.frame(0.02);
            }
            return (o.position() - before).length();
        };
        EXPECT_GT(moved(runner), 0.3f) << c.what;
        EXPECT_EQ(moved(stone), 0.0f) << c.what << ": it stands";
        c.run(stone);
        EXPECT_GT(moved(stone), 0.3f) << c.what;
        EXPECT_GT(moved(runner), 0.3f) << c.what;
    }
}

TEST(PhysicsQueries, ABodyMovesAsItsTypeAndLocksSayFromTheNextStep) {
    World w;
    SceneObject& wolf = w.create_object("wolf");
    wolf.add_component<CircleCollider>(0.3f);
    auto& legs = wolf.add_component<RigidBody>();
    const struct {
        const char* what;
        std::function<void()> change;
        bool runs;
    } changes[] = {
        {"as it came", [] {}, true},
        {"pinned", [&] { legs.set_constraints(Constraints::freeze_all); }, false},
        {"released", [&] { legs.set_constraints(Constraints::freeze_rotation); }, true},
        {"made static", [&] { legs.set_type(BodyType::static_body); }, false},
        {"made kinematic", [&] { legs.set_type(BodyType::kinematic); }, true},
        {"pinned while kinematic", [&] { legs.set_constraints(Constraints::freeze_all); }, false},
        {"free to turn", [&] { legs.set_constraints(Constraints::none); }, true},
        {"made dynamic again", [&] { legs.set_type(BodyType::dynamic); }, true},
        {"made static again", [&] { legs.set_type(BodyType::static_body); }, false},
    };
    const vec2 way = vec2{2, 1}.normalized();
    for (const auto& c : changes) {
        c.change();
        const vec3 before = wolf.position();
        for (int i = 0; i < 10; ++i) {
            legs.set_velocity({2, 1});
            w.frame(0.02);
        }
        const float moved = (wolf.position() - before).length();
        if (c.runs) EXPECT_GT(moved, 0.3f) << c.what;
        else EXPECT_EQ(moved, 0.0f) << c.what;
        // The shape is where the object is: ahead when it ran, not when it stood.
        const vec2 ahead{before.x + way.x * moved, before.y + way.y * moved};
        const vec2 far_ahead{before.x + way.x * 0.5f, before.y + way.y * 0.5f};
        EXPECT_EQ(w.physics().overlap_circle(ahead, 0.05f).size(), 1u) << c.what;
        if (!c.runs) { EXPECT_TRUE(w.physics().overlap_circle(far_ahead, 0.05f).empty()) << c.what << ": it stood"; }
    }
}

// After a step, a query on one layer brings that layer up to date, and a later query on another
// layer still finds that one's bodies where the step left them, not where they were.
TEST(PhysicsQueries, EachLayerSeesItsBodiesAfterTheStepWhateverWasAskedBefore) {
    World w;
    SceneObject* animals[2] = {&w.create_object("wolf"), &w.create_object("hen")};
    for (int k = 0; k < 2; ++k) {
        animals[k]->set_layer(2 + k);
        animals[k]->add_component<RigidBody>();
        animals[k]->add_component<CircleCollider>(0.3f).is_trigger = true;
    }
    Physics& p = w.physics();
    auto found_at = [&](SceneObject& o, vec2 at) {
        auto found = p.overlap_circle(at, 0.01f, 1u << o.layer());
        return found.size() == 1 && &found[0]->object() == &o;
    };
    for (int i = 0; i < 8; ++i) {
        const vec2 was[2] = {animals[0]->position().xy(), animals[1]->position().xy()};
        animals[0]->set_position({2.0f * static_cast<float>(i), 0});
        animals[1]->set_position({0, 2.0f * static_cast<float>(i)});
        w.frame(0.02);
        // One layer asked first, in turn, then the other.
        for (int k : {i % 2, 1 - i % 2}) {
            SceneObject& o = *animals[k];
            EXPECT_TRUE(found_at(o, o.position().xy())) << o.name() << " after move " << i;
            if (i > 0) { EXPECT_FALSE(found_at(o, was[k])) << o.name() << " still where it was before move " << i; }
        }
    }
}
