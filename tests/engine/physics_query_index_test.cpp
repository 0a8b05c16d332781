// The queries' own index (a tree per layer, the tile maps' grids) must answer exactly as Box2D's
// tree of every shape does: the same shapes, distances, points and normals, after whatever the
// game did to the shapes since the last query.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/collider.hpp"
#include "engine/physics.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

using namespace engine;

namespace {

struct Farm {
    World w;
    std::mt19937 rng{7};
    std::vector<SceneObject*> things;
    std::vector<TileMap*> maps;

    float real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    int whole(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

    TileMap& map(const char* name, int layer, vec2 at, float turn, vec2 cell) {
        SceneObject& o = w.create_object(name);
        o.set_layer(layer);
        o.set_position(at);
        o.set_rotation_z(turn);
        TileMap& m = o.add_component<TileMap>();
        m.cell_size = cell;
        m.set_tileset({{0, "tree", "Tree"}});
        m.resize({{-2, -1, 0}, {22, 16, 1}});
        for (int i = 0; i < 120; ++i) m.set_tile({whole(-2, 19), whole(-1, 14), 0}, 0);
        o.add_component<TileMapCollider>();
        maps.push_back(&m);
        return m;
    }

    void thing() {
        SceneObject& o = w.create_object("thing" + std::to_string(things.size()));
        o.set_position({real(-4, 20), real(-3, 15)});
        o.set_layer(whole(0, 3));
        int kind = whole(0, 2);
        if (kind > 0) {
            auto& rb = o.add_component<RigidBody>(kind == 1 ? BodyType::dynamic : BodyType::kinematic);
            rb.set_velocity({real(-3, 3), real(-3, 3)});
        }
        Collider& c = whole(0, 1) ? static_cast<Collider&>(o.add_component<CircleCollider>(real(0.1f, 1.2f)))
                                  : o.add_component<BoxCollider>(vec2{real(0.2f, 2), real(0.2f, 2)});
        c.is_trigger = whole(0, 3) == 0;
        c.offset = {real(-0.3f, 0.3f), real(-0.3f, 0.3f)};
        things.push_back(&o);
    }

    // What a running game does to its shapes between queries.
    void meddle() {
        for (int i = 0; i < 12; ++i) {
            SceneObject* o = things[static_cast<size_t>(whole(0, static_cast<int>(things.size()) - 1))];
            switch (whole(0, 6)) {
                case 0: o->set_position({real(-4, 20), real(-3, 15)}); break;
                case 1: o->set_active(!o->active_self()); break;
                case 2: o->set_layer(whole(0, 3)); break;
                case 3:
                    if (auto* c = o->get_component<Collider>()) c->is_trigger = !c->is_trigger;
                    break;
                case 4:
                    if (auto* c = o->get_component<CircleCollider>()) c->radius = real(0.1f, 1.2f);
                    break;
                case 5:
                    if (auto* c = o->get_component<Collider>()) c->enabled = !c->enabled;
                    break;
                case 6:
                    maps[static_cast<size_t>(whole(0, 2))]->set_tile({whole(-2, 19), whole(-1, 14), 0}, whole(-1, 0));
                    break;
            }
        }
    }
};

uint32_t AnyMask(std::mt19937& rng) {
    static const uint32_t masks[] = {
        LayerTable::all,       1u << 4, 1u << 5, (1u << 4) | (1u << 5), 0x3u, 1u << 2, (1u << 1) | (1u << 4),
        (1u << 4) | (1u << 6), 0};
    return masks[rng() % (sizeof masks / sizeof masks[0])];
}

// Runs the same query with the index and with Box2D's tree.
template <class Query>
void Both(Physics& p, Query&& q) {
    p.set_query_index(true);
    auto indexed = q();
    p.set_query_index(false);
    auto plain = q();
    p.set_query_index(true);
    EXPECT_EQ(indexed, plain);
}

struct Ray {
    RaycastHit h;
    bool operator==(const Ray& o) const {
        return h.hit == o.h.hit && h.object == o.h.object && h.collider == o.h.collider && h.distance == o.h.distance &&
               h.point.x == o.h.point.x && h.point.y == o.h.point.y && h.normal.x == o.h.normal.x &&
               h.normal.y == o.h.normal.y;
    }
};
std::ostream& operator<<(std::ostream& s, const Ray& r) {
    return s << (r.h.hit ? r.h.object->name() : "miss") << " at " << r.h.distance << " (" << r.h.point.x << ", "
             << r.h.point.y << ") normal (" << r.h.normal.x << ", " << r.h.normal.y << ")";
}

}  // namespace

TEST(PhysicsQueryIndex, AnswersAsBox2DsOwnTreeWhateverTheShapesWentThrough) {
    Farm farm;
    farm.map("Trees", 4, {-3.25f, -2.5f}, 0, {1, 1});
    farm.map("Rocks", 5, {2, 1}, 30, {0.75f, 0.5f});    // turned, with cells of their own size
    farm.map("Bushes", 6, {-3.25f, -2.5f}, 0, {1, 1});  // over the trees' cells
    for (int i = 0; i < 80; ++i) farm.thing();
    Physics& p = farm.w.physics();
    std::mt19937& rng = farm.rng;

    int rays_hit = 0, overlaps = 0;
    std::vector<Collider*> kept;  // one list for every circle asked, as a wolf keeps its own
    for (int round = 0; round < 40; ++round) {
        if (round % 3 == 0) farm.w.frame(0.05);  // steps move the bodies
        farm.meddle();
        for (int q = 0; q < 60; ++q) {
            vec2 from{farm.real(-6, 22), farm.real(-5, 17)};
            float turn = farm.real(0, 6.2831853f);
            vec2 dir{std::cos(turn), std::sin(turn)};
            // Some rays run along the grid lines of the trees, where neighbouring cells tie.
            if (q % 5 == 0) {
                dir = q % 2 ? vec2{1, 0} : vec2{0, -1};
                from = {std::round(from.x) - 0.25f, std::round(from.y) + 0.5f};
            }
            float reach = farm.real(0, 12);
            uint32_t mask = AnyMask(rng);
            bool triggers = rng() % 2;
            Both(p, [&] {
                Ray r{p.raycast(from, dir, reach, mask, triggers)};
                rays_hit += r.h.hit;
                return r;
            });
            float radius = farm.real(0, 2.5f);
            Both(p, [&] {
                auto hits = p.overlap_circle(from, radius, mask, triggers);
                overlaps += !hits.empty();
                return hits;
            });
            // The kept list holds this circle's colliders only, and the yes-or-no question agrees.
            p.overlap_circle(from, radius, kept, mask, triggers);
            EXPECT_EQ(kept, p.overlap_circle(from, radius, mask, triggers));
            Both(p, [&] { return p.overlaps_circle(from, radius, mask, triggers); });
            EXPECT_EQ(p.overlaps_circle(from, radius, mask, triggers), !kept.empty());
            vec2 half{farm.real(0, 1.5f), farm.real(0, 1.5f)};
            Both(p, [&] { return p.overlap_box(from, half, mask, triggers); });
            // A fan of rays from one origin answers ray by ray as raycast does.
            vec2 fan[7];
            for (int k = 0; k < 7; ++k) fan[k] = {std::cos(turn + 0.3f * k), std::sin(turn + 0.3f * k)};
            fan[3] = {0, 0};  // no direction: only a start inside a shape hits
            RaycastHit fan_hits[7];
            p.raycasts(from, fan, reach, fan_hits, mask, triggers);
            for (int k = 0; k < 7; ++k)
                EXPECT_EQ(Ray{fan_hits[k]}, Ray{p.raycast(from, fan[k], reach, mask, triggers)}) << "ray " << k;
        }
        if (::testing::Test::HasFailure()) return;  // one round's story is enough to read
    }
    // The scene is busy enough for the comparison to mean something.
    EXPECT_GT(rays_hit, 40 * 60 / 4);
    EXPECT_GT(overlaps, 40 * 60 / 4);
}

TEST(PhysicsQueryIndex, RemovedShapesAndObjectsLeaveTheIndexAtOnce) {
    World w;
    Physics& p = w.physics();
    SceneObject& a = w.create_object("a");
    a.set_position({2, 0});
    a.add_component<CircleCollider>(0.5f);
    SceneObject& b = w.create_object("b");
    b.set_position({4, 0});
    b.add_component<BoxCollider>();
    EXPECT_EQ(p.raycast({0, 0}, {1, 0}, 10).object, &a);

    w.destroy(a);
    w.frame(0.02);  // gone at the end of the frame, with no step after it
    EXPECT_EQ(p.raycast({0, 0}, {1, 0}, 10).object, &b);
    b.set_layer(3);
    EXPECT_FALSE(p.raycast({0, 0}, {1, 0}, 10, 1u << 0)) << "a new layer counts before the next step";
    EXPECT_EQ(p.raycast({0, 0}, {1, 0}, 10, 1u << 3).object, &b);
    EXPECT_EQ(p.overlap_circle({4, 0}, 0.1f, 1u << 3).size(), 1u);
}

// A layer's tree takes its shapes from the bodies last found on that layer among many: every
// change of who is on which layer must show in the next query, step or not.
TEST(PhysicsQueryIndex, ALayersTreeFollowsEveryBodyComingGoingOrChangingLayer) {
    World w;
    Physics& p = w.physics();
    for (int i = 0; i < 40; ++i) {  // a crowd on layer 1, so that the layers' lists are worth keeping
        SceneObject& o = w.create_object("crowd" + std::to_string(i));
        o.set_layer(1);
        o.set_position({static_cast<float>(i), 5});
        o.add_component<RigidBody>(BodyType::kinematic);
        o.add_component<CircleCollider>(0.3f);
    }
    SceneObject& s = w.create_object("subject");
    s.set_layer(2);
    s.set_position({0, 0});
    s.add_component<RigidBody>(BodyType::kinematic);  // a body with no shape yet
    SceneObject* other = nullptr;
    struct Case {
        const char* what;
        std::function<void()> change;
        bool step;                 // a frame between the change and the query
        int layer;                 // the layer asked about at the subject's place
        bool subject_there;        // the subject's shape is found there
        bool other_there = false;  // so is the newcomer's at (3, 0)
    };
    const Case cases[] = {
        {"a body with no shape", [] {}, true, 2, false},
        {"a circle given to it", [&] { s.add_component<CircleCollider>(0.5f); }, true, 2, true},
        {"moved to layer 3", [&] { s.set_layer(3); }, false, 3, true},
        {"not on its old layer", [] {}, false, 2, false},
        {"hidden", [&] { s.set_active(false); }, true, 3, false},
        {"shown again", [&] { s.set_active(true); }, true, 3, true},
        {"back on layer 2 while hidden",
         [&] {
             s.set_active(false);
             w.frame(0.02);
             s.set_layer(2);
             s.set_active(true);
         },
         true, 2, true},
        {"a newcomer on its layer",
         [&] {
             other = &w.create_object("newcomer");
             other->set_layer(2);
             other->set_position({3, 0});
             other->add_component<BoxCollider>();
         },
         true, 2, true, true},
        {"its circle turned off", [&] { s.get_component<CircleCollider>()->enabled = false; }, true, 2, false, true},
        {"the newcomer gone", [&] { w.destroy(*other); }, true, 2, false, false},
    };
    for (const Case& c : cases) {
        c.change();
        if (c.step) w.frame(0.02);
        for (bool indexed : {true, false}) {
            p.set_query_index(indexed);
            const uint32_t mask = 1u << c.layer;
            EXPECT_EQ(p.overlaps_circle({0, 0}, 0.2f, mask), c.subject_there) << c.what << (indexed ? "" : ", Box2D");
            EXPECT_EQ(p.raycast({0, -2}, {0, 1}, 4, mask).object == &s, c.subject_there) << c.what;
            EXPECT_EQ(p.overlaps_circle({3, 0}, 0.2f, mask), c.other_there) << c.what << (indexed ? "" : ", Box2D");
            EXPECT_TRUE(p.overlaps_circle({7, 5}, 0.2f, 1u << 1)) << c.what << ": the crowd stays";
        }
        p.set_query_index(true);
    }
}

// A wolf that stands still casts the same fan frame after frame, and the answers may be kept: they
// must change the moment anything they could have met changes.
TEST(PhysicsQueryIndex, ARepeatedFanSeesEveryChangeOfTheMap) {
    Farm farm;
    TileMap& trees = farm.map("Trees", 4, {0, 0}, 0, {1, 1});
    Physics& p = farm.w.physics();
    const vec2 eye{9.5f, 7.5f};
    trees.remove_tile(trees.world_to_cell({eye.x, eye.y, 0}));  // the eye stands in the open
    vec2 fan[21];
    for (int k = 0; k < 21; ++k) fan[k] = {std::cos(0.3f * k), std::sin(0.3f * k)};
    const uint32_t mask = 1u << 4;
    auto same_as_single_rays = [&](const char* after) {
        RaycastHit hits[21];
        for (int again = 0; again < 2; ++again) {  // the second cast may answer from what was kept
            p.raycasts(eye, fan, 8, hits, mask, false);
            for (int k = 0; k < 21; ++k)
                ASSERT_EQ(Ray{hits[k]}, Ray{p.raycast(eye, fan[k], 8, mask, false)}) << after << ", ray " << k;
        }
    };
    same_as_single_rays("the first look");
    SceneObject& map_object = trees.object();
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"a tree cut",
         [&] {
             trees.remove_tile(trees.world_to_cell({11.5f, 7.5f, 0}));
         }},
        {"a tree planted",
         [&] {
             trees.set_tile(trees.world_to_cell({10.5f, 8.5f, 0}), 0);
         }},
        {"the map moved",
         [&] {
             map_object.set_position({0.4f, -0.3f, 0});
         }},
        {"its collider switched off", [&] { map_object.get_component<TileMapCollider>()->enabled = false; }},
        {"its collider switched on", [&] { map_object.get_component<TileMapCollider>()->enabled = true; }},
        {"the map hidden", [&] { map_object.set_active(false); }},
        {"the map shown", [&] { map_object.set_active(true); }},
        {"the map on another layer", [&] { map_object.set_layer(5); }},
        {"the map back on its layer", [&] { map_object.set_layer(4); }},
        // New boxes in the same cells, at the next step.
        {"the cells resized",
         [&] {
             trees.cell_size = {0.75f, 0.5f};
         }},
        {"the cells moved on their map",
         [&] {
             map_object.get_component<TileMapCollider>()->offset = {0.3f, -0.2f};
         }},
    };
    int hits_before = 0;
    for (const auto& c : changes) {
        c.change();
        same_as_single_rays(c.what);
        farm.w.frame(0.02);  // and after a step
        same_as_single_rays(c.what);
        if (::testing::Test::HasFatalFailure()) return;
    }
    RaycastHit hits[21];
    p.raycasts(eye, fan, 8, hits, mask, false);
    for (const RaycastHit& h : hits) hits_before += h.hit;
    EXPECT_GT(hits_before, 5);  // the trees are in the way of many rays
}

// A query reuses the plan of the one before it while nothing it looks through changed; a tile
// map's own flags, which no query hears change, must still be seen by the very next query on the
// same mask, as Box2D's own tree sees them.
TEST(PhysicsQueryIndex, TheNextQueryOnAMaskSeesEveryFlagOfAMapChanged) {
    Farm farm;
    TileMap& trees = farm.map("Trees", 4, {0, 0}, 0, {1, 1});
    farm.map("Rocks", 5, {0, 0}, 0, {1, 1});
    Physics& p = farm.w.physics();
    SceneObject& map_object = trees.object();
    TileMapCollider& collider = *map_object.get_component<TileMapCollider>();
    const vec2 at = trees.cell_center(trees.world_to_cell({6.5f, 5.5f, 0})).xy();
    trees.set_tile(trees.world_to_cell({at.x, at.y, 0}), 0);
    const uint32_t mask = 1u << 4, other = 1u << 5;
    SceneObject* post = nullptr;
    const struct {
        const char* what;
        std::function<void()> change;
        bool seen;  // whether the tree at `at` is in the queries afterwards
    } changes[] = {
        {"the first look", [] {}, true},
        {"its collider made a trigger", [&] { collider.is_trigger = true; }, false},
        {"a plain collider again", [&] { collider.is_trigger = false; }, true},
        {"its collider switched off", [&] { collider.enabled = false; }, false},
        {"its collider switched on", [&] { collider.enabled = true; }, true},
        {"the map hidden", [&] { map_object.set_active(false); }, false},
        {"the map shown", [&] { map_object.set_active(true); }, true},
        {"the map on another layer", [&] { map_object.set_layer(6); }, false},
        {"the map back on its layer", [&] { map_object.set_layer(4); }, true},
        {"the tree cut",
         [&] {
             trees.remove_tile(trees.world_to_cell({at.x, at.y, 0}));
         },
         false},
        // The first shape of a body on the layer: the layer's tree is no longer empty.
        {"a post put up where it stood",
         [&] {
             post = &farm.w.create_object("post");
             post->set_layer(4);
             post->set_position({at.x, at.y, 0});
             post->add_component<CircleCollider>(0.3f);
         },
         true},
        {"the post taken down", [&] { farm.w.take_root(post).reset(); }, false},
    };
    for (const auto& c : changes) {
        // The same mask again and again (the last one with a look on another between), each
        // right after the change, then the whole answer against Box2D's tree.
        p.overlaps_circle(at, 0.2f, mask, false);  // the look just before the change
        c.change();
        for (int look = 0; look < 3; ++look) {
            EXPECT_EQ(p.overlaps_circle(at, 0.2f, mask, false), c.seen) << c.what << ", look " << look;
            EXPECT_EQ(p.raycast(at + vec2{-0.45f, 0}, {1, 0}, 0.9f, mask, false).hit, c.seen)
                << c.what << ", look " << look;
            if (look == 1) p.overlaps_circle(at, 0.2f, other, false);
        }
        Both(p, [&] { return p.overlaps_circle(at, 0.2f, mask, false); });
        Both(p, [&] { return Ray{p.raycast(at + vec2{-0.45f, 0}, {1, 0}, 0.9f, mask, false)}; });
        if (::testing::Test::HasFailure()) return;
    }
}

// A crowd of wolves, each looking from its own spot: every one of their kept looks must follow a
// change of the map, however many looks were kept since, and no wolf may get another's answers.
TEST(PhysicsQueryIndex, ACrowdOfRepeatedFansSeesEveryChangeOfTheMap) {
    Farm farm;
    TileMap& trees = farm.map("Trees", 4, {0, 0}, 0, {1, 1});
    Physics& p = farm.w.physics();
    std::vector<vec2> eyes;
    for (int y = -1; y < 15; ++y)
        for (int x = -2; x < 20; ++x)
            if (!trees.has_tile({x, y, 0})) eyes.push_back({x + 0.5f, y + 0.5f});
    ASSERT_GT(eyes.size(), 100u);
    const uint32_t mask = 1u << 4;
    auto fan_of = [](size_t eye, vec2(&fan)[21]) {
        for (int k = 0; k < 21; ++k) fan[k] = {std::cos(0.05f * eye + 0.3f * k), std::sin(0.05f * eye + 0.3f * k)};
    };
    int hits_seen = 0;
    auto every_eye_as_single_rays = [&](const char* after) {
        for (int again = 0; again < 2; ++again)  // the second round may answer from what was kept
            for (size_t e = 0; e < eyes.size(); ++e) {
                vec2 fan[21];
                fan_of(e, fan);
                RaycastHit hits[21];
                p.raycasts(eyes[e], fan, 6, hits, mask, false);
                for (int k = 0; k < 21; ++k) {
                    hits_seen += hits[k].hit;
                    ASSERT_EQ(Ray{hits[k]}, Ray{p.raycast(eyes[e], fan[k], 6, mask, false)})
                        << after << ", eye " << e << ", ray " << k;
                }
            }
    };
    every_eye_as_single_rays("the first look");
    auto cell_of = [&](vec2 eye, int right, int up) {
        const vec3i c = trees.world_to_cell({eye.x, eye.y, 0});
        return vec3i{c.x + right, c.y + up, 0};
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"trees cut here and there",
         [&] {
             for (size_t e = 0; e < eyes.size(); e += 7) trees.remove_tile(cell_of(eyes[e], 1, 0));
         }},
        {"trees planted here and there",
         [&] {
             for (size_t e = 3; e < eyes.size(); e += 11) trees.set_tile(cell_of(eyes[e], 0, 1), 0);
         }},
        {"the map moved",
         [&] {
             trees.object().set_position({0.25f, -0.5f, 0});
         }},
        {"the map hidden", [&] { trees.object().set_active(false); }},
        {"the map shown", [&] { trees.object().set_active(true); }},
    };
    for (const auto& c : changes) {
        c.change();
        every_eye_as_single_rays(c.what);
        farm.w.frame(0.02);
        every_eye_as_single_rays(c.what);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(hits_seen, 1000);  // the trees are in the way of many rays
}

// A wolf's kept look answers only the very same look: from the same spot, a fan that differs in
// any way, however little, is cast afresh.
TEST(PhysicsQueryIndex, AFanNotQuiteTheKeptOneIsCastAfresh) {
    Farm farm;
    TileMap& trees = farm.map("Trees", 4, {0, 0}, 0, {1, 1});
    Physics& p = farm.w.physics();
    const vec2 eye{9.5f, 7.5f};
    trees.remove_tile(trees.world_to_cell({eye.x, eye.y, 0}));
    const uint32_t mask = 1u << 4;
    struct Look {
        vec2 eye;
        std::vector<vec2> fan;
        float reach;
        uint32_t mask;
    };
    auto fan_from = [](float turn, int rays) {
        std::vector<vec2> fan;
        for (int k = 0; k < rays; ++k) fan.push_back({std::cos(turn + 0.3f * k), std::sin(turn + 0.3f * k)});
        return fan;
    };
    const Look kept{eye, fan_from(0, 21), 8, mask};
    Look one_turned = kept;
    for (int k = 0; k < 21; ++k) {  // the one ray that meets a tree another way
        one_turned.fan[k] = {std::cos(0.3f * k + 0.05f), std::sin(0.3f * k + 0.05f)};
        if (!(Ray{p.raycast(eye, one_turned.fan[k], 8, mask, false)} ==
              Ray{p.raycast(eye, kept.fan[k], 8, mask, false)}))
            break;
        one_turned.fan[k] = kept.fan[k];
    }
    Look one_more = kept;
    one_more.fan.push_back({-1, 0.1f});
    Look one_less = kept;
    one_less.fan.front() = {0.3f, -1};
    one_less.fan.pop_back();
    const struct {
        const char* what;
        Look look;
    } cases[] = {
        {"the fan turned a little", {eye, fan_from(0.1f, 21), 8, mask}},
        {"one ray turned a little", one_turned},
        {"a ray more", one_more},
        {"a ray less, the first turned", one_less},
        {"a shorter reach", {eye, kept.fan, 2.5f, mask}},
        {"another layer", {eye, kept.fan, 8, 1u << 5}},
        {"the eye a hair away", {{std::nextafter(eye.x, 10.0f), eye.y}, kept.fan, 8, mask}},
    };
    auto answers = [&](const Look& l) {
        std::vector<RaycastHit> hits(l.fan.size());
        for (RaycastHit& h : hits) h = {true, {-7, -7}, {0, 1}, -7, nullptr, nullptr};  // nothing a cast answers
        p.raycasts(l.eye, l.fan, l.reach, hits, l.mask, false);
        return hits;
    };
    for (const auto& c : cases) {
        answers(kept);
        answers(kept);  // kept now
        const std::vector<RaycastHit> hits = answers(c.look);
        bool unlike_kept = c.look.fan.size() != kept.fan.size();
        for (size_t k = 0; k < hits.size(); ++k) {
            const Ray single{p.raycast(c.look.eye, c.look.fan[k], c.look.reach, c.look.mask, false)};
            ASSERT_EQ(Ray{hits[k]}, single) << c.what << ", ray " << k;
            if (k < kept.fan.size())
                unlike_kept |= !(single == Ray{p.raycast(kept.eye, kept.fan[k], kept.reach, kept.mask, false)});
        }
        EXPECT_TRUE(unlike_kept) << c.what << ": the kept answers would pass for these";
    }
}
