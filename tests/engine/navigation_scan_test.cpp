// The map scan of the walkability grid: a refresh looks at its cells again exactly when a shape on
// the obstacle layers changed since their last look, and leaves the grid as a fresh scan would.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/collider.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

using namespace engine;

namespace {

constexpr int kObstacles = 4;
constexpr int kOther = 5;
const NavGridSettings kSettings{{0, 0}, 16, 10, 1, 1u << kObstacles, false, 0.05f};
const Bounds kWholeMap{{8, 5, 0}, {8, 5, 0}};

// A fenced yard: a row of trees, a shed, a post and a trough area on the obstacle layer; a
// scarecrow and a map of flowers on a layer that blocks nothing.
struct Yard {
    World w;
    TileMap* trees = nullptr;
    TileMap* flowers = nullptr;
    SceneObject* shed = nullptr;
    SceneObject* post = nullptr;
    SceneObject* trough = nullptr;
    SceneObject* scarecrow = nullptr;

    Yard() {
        trees = &map("Trees", kObstacles);
        for (int y = 0; y < 7; ++y) trees->set_tile({7, y, 0}, 0);
        flowers = &map("Flowers", kOther);
        flowers->set_tile({2, 8, 0}, 0);
        shed = &body("Shed", kObstacles, {3.2f, 3.7f});
        shed->add_component<BoxCollider>(vec2{1.0f, 2.6f});
        post = &body("Post", kObstacles, {12.5f, 2.5f});
        post->add_component<CircleCollider>(0.4f);
        trough = &body("Trough", kObstacles, {12.5f, 7.5f});
        trough->add_component<BoxCollider>(vec2{2, 1}).is_trigger = true;
        scarecrow = &body("Scarecrow", kOther, {4.5f, 8.5f});
        scarecrow->add_component<CircleCollider>(0.5f);
        w.navigation().configure(kSettings);
        w.frame(0.02);
    }
    TileMap& map(const char* name, int layer) {
        SceneObject& o = w.create_object(name);
        o.set_layer(layer);
        TileMap& m = o.add_component<TileMap>();
        m.set_tileset({{0, "tile", "Tile"}});
        m.resize({{0, 0, 0}, {16, 10, 1}});
        o.add_component<TileMapCollider>();
        return m;
    }
    SceneObject& body(const char* name, int layer, vec3 at) {
        SceneObject& o = w.create_object(name);
        o.set_layer(layer);
        o.set_position(at);
        return o;
    }
    // The cells as a scan of the whole map from nothing sets them, one row a line from the top.
    std::string fresh_scan() {
        Navigation fresh(w);
        fresh.configure(kSettings);
        fresh.apply_refreshes();
        return cells(fresh.grid());
    }
    static std::string cells(const NavGrid& g) {
        std::string out;
        for (int y = g.height() - 1; y >= 0; --y) {
            for (int x = 0; x < g.width(); ++x) out += g.walkable({x, y, 0}) ? '.' : '#';
            out += '\n';
        }
        return out;
    }
};

}  // namespace

TEST(NavigationScan, ARefreshLooksAgainExactlyWhenAShapeOnTheObstaclesChanged) {
    Yard y;
    Navigation& nav = y.w.navigation();
    ASSERT_EQ(Yard::cells(nav.grid()), y.fresh_scan());
    ASSERT_FALSE(nav.grid().walkable({7, 3, 0}));
    const struct {
        const char* what;
        std::function<void()> change;
        bool rescans;
    } cases[] = {
        {"nothing", [] {}, false},
        {"a box added on the obstacle layer",
         [&] {
             y.body("Crate", kObstacles, {9.5f, 8.5f}).add_component<BoxCollider>();
         },
         true},
        {"a circle added on another layer",
         [&] {
             y.body("Hen", kOther, {10.5f, 1.5f}).add_component<CircleCollider>(0.3f);
         },
         false},
        {"a body moved",
         [&] {
             y.post->set_position({13.5f, 3.5f});
         },
         true},
        {"a body on another layer moved",
         [&] {
             y.scarecrow->set_position({5.5f, 8.5f});
         },
         false},
        {"a body put where it was",
         [&] {
             y.post->set_position({13.5f, 3.5f});
         },
         false},
        {"a tree planted",
         [&] {
             y.trees->set_tile({7, 8, 0}, 0);
         },
         true},
        {"a tree cut",
         [&] {
             y.trees->remove_tile({7, 2, 0});
         },
         true},
        {"a flower planted on another layer",
         [&] {
             y.flowers->set_tile({3, 8, 0}, 0);
         },
         false},
        {"a body hidden", [&] { y.shed->set_active(false); }, true},
        {"a body shown", [&] { y.shed->set_active(true); }, true},
        {"a body turned", [&] { y.shed->set_rotation_z(45); }, true},
        // The same box around the shape: only the turn or the new shape tells.
        {"a body turned the other way", [&] { y.shed->set_rotation_z(-45); }, true},
        {"a box resized to the same bounds",
         [&] {
             auto& box = *y.shed->get_component<BoxCollider>();
             box.size = {box.size.y, box.size.x};
         },
         true},
        {"an area made solid", [&] { y.trough->get_component<BoxCollider>()->is_trigger = false; }, true},
        {"a collider switched off", [&] { y.trough->get_component<BoxCollider>()->enabled = false; }, true},
        {"a body moved onto the obstacle layer", [&] { y.scarecrow->set_layer(kObstacles); }, true},
        {"a map moved onto another layer", [&] { y.trees->object().set_layer(kOther); }, true},
        {"a map moved back", [&] { y.trees->object().set_layer(kObstacles); }, true},
        {"a body removed", [&] { y.w.destroy(*y.post); }, true},
        {"nothing again", [] {}, false},
    };
    for (const auto& c : cases) {
        c.change();
        y.w.frame(0.02);  // the change reaches the bodies before the refresh is asked
        const uint64_t looked = nav.cells_scanned();
        nav.refresh(kWholeMap);
        y.w.frame(0.02);
        EXPECT_EQ(nav.cells_scanned() - looked, c.rescans ? 160u : 0u) << c.what;
        EXPECT_EQ(Yard::cells(nav.grid()), y.fresh_scan()) << c.what;
    }
}

TEST(NavigationScan, APartScannedSinceAChangeIsNotLookedAtAgain) {
    Yard y;
    Navigation& nav = y.w.navigation();
    const Bounds left{{4, 5, 0}, {4, 5, 0}};  // columns 0 to 7
    y.trees->remove_tile({7, 4, 0});
    y.w.frame(0.02);
    uint64_t looked = nav.cells_scanned();
    nav.refresh(left);
    y.w.frame(0.02);
    EXPECT_EQ(nav.cells_scanned() - looked, 80u);
    EXPECT_TRUE(nav.grid().walkable({7, 4, 0}));
    // The whole map: only the right half is behind the change.
    looked = nav.cells_scanned();
    nav.refresh(kWholeMap);
    y.w.frame(0.02);
    EXPECT_EQ(nav.cells_scanned() - looked, 80u);
    EXPECT_EQ(Yard::cells(nav.grid()), y.fresh_scan());
    // A new grid is scanned whole, whatever the shapes did.
    nav.configure(kSettings);
    looked = nav.cells_scanned();
    y.w.frame(0.02);
    EXPECT_EQ(nav.cells_scanned() - looked, 160u);
    EXPECT_EQ(Yard::cells(nav.grid()), y.fresh_scan());
}

TEST(NavigationScan, ShapesRevisionMovesOnlyForTheLayersOnTheMask) {
    Yard y;
    Physics& p = y.w.physics();
    const uint32_t obstacles = 1u << kObstacles, other = 1u << kOther;
    const uint64_t o0 = p.shapes_revision(obstacles), x0 = p.shapes_revision(other);
    EXPECT_EQ(p.shapes_revision(obstacles), o0);
    y.scarecrow->set_position({6.5f, 8.5f});
    p.sync();
    EXPECT_EQ(p.shapes_revision(obstacles), o0);
    EXPECT_NE(p.shapes_revision(other), x0);
    const uint64_t both = p.shapes_revision(obstacles | other);
    y.post->set_position({11.5f, 2.5f});
    p.sync();
    EXPECT_NE(p.shapes_revision(obstacles | other), both);
    EXPECT_NE(p.shapes_revision(obstacles), o0);
    // Box2D's own tree answering, nothing is kept.
    p.set_query_index(false);
    EXPECT_NE(p.shapes_revision(obstacles), p.shapes_revision(obstacles));
}
