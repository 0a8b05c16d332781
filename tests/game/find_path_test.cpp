// FindPath: the grid it builds from the tree and obstacle maps, and its searches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/FindPath.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/world.hpp"

using engine::vec3;
using engine::vec3i;

namespace {

// A tree map (also the map that converts positions) and an obstacle map over the same cells.
struct Stage {
    engine::World world;
    engine::TileMap* trees;
    engine::TileMap* obstacles;
    FindPath* finder;

    explicit Stage(engine::BoundsInt bounds) {
        engine::SceneObject& grid = world.create_object("Grid");
        trees = &grid.add_child("Trees").add_component<engine::TileMap>();
        obstacles = &grid.add_child("Obstacles").add_component<engine::TileMap>();
        for (auto* m : {trees, obstacles}) {
            m->set_tileset({{0, "tile", ""}});
            m->resize(bounds);
        }
        finder = &grid.add_component<FindPath>();
        finder->tilemap = trees;
        finder->TreeTile = trees;
        finder->ColliderTile = obstacles;
        world.log().capture(true);
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (auto& l : world.log().captured()) out.push_back(l.text);
        return out;
    }
};

vec3 center(int x, int y) { return {x + 0.5f, y + 0.5f, 0}; }
vec3 corner(int x, int y) { return {static_cast<float>(x), static_cast<float>(y), 0}; }

}  // namespace

TEST(FindPath, ASearchWithinOneCellGivesThatCellsUpperRightCorner) {
    Stage s({{0, 0, 0}, {4, 3, 1}});
    s.finder->Initialize();
    auto path = s.finder->PathFinding({2.2f, 1.7f, 0}, {2.9f, 1.1f, 0});
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, (std::vector<vec3>{corner(3, 2)}));
    EXPECT_EQ(s.lines(), (std::vector<std::string>{"0번째는 3, 2 -->(3.00, 2.00, 0.00)"}));
}

TEST(FindPath, TheChoiceRuleCanWalkALongerWayThanTheShortest) {
    // 6 x 3 cells, one wall at (4, 1); from (0, 0) to (5, 1). The shortest way is 6 steps; the rule
    // (a later entry wins only with F not larger AND H smaller) climbs to the top row and takes 8.
    Stage s({{0, 0, 0}, {6, 3, 1}});
    s.trees->set_tile({4, 1, 0}, 0);
    s.finder->Initialize();
    auto path = s.finder->PathFinding(center(0, 0), center(5, 1));
    ASSERT_TRUE(path.has_value());
    std::vector<vec3> expected;
    for (auto [x, y] :
         std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {3, 2}, {4, 2}, {5, 2}, {5, 1}})
        expected.push_back(corner(x + 1, y + 1));
    EXPECT_EQ(*path, expected);
    ASSERT_EQ(s.lines().size(), expected.size());
    EXPECT_EQ(s.lines()[4], "4번째는 4, 2 -->(4.00, 2.00, 0.00)");
    EXPECT_EQ(s.finder->FinalNodeList.size(), expected.size());
    EXPECT_EQ(s.finder->FinalNodeList.back()->G, 80);  // both flags off: every step costs 10
}

TEST(FindPath, WallsAtTheStartAndAtTheTarget) {
    Stage s({{0, 0, 0}, {5, 1, 1}});
    s.trees->set_tile({0, 0, 0}, 0);      // the start itself
    s.obstacles->set_tile({4, 0, 0}, 0);  // the target
    s.finder->Initialize();

    auto out = s.finder->PathFinding(center(0, 0), center(2, 0));
    ASSERT_TRUE(out.has_value());  // a blocked start is still left through its free neighbours
    EXPECT_EQ(out->size(), 3u);

    s.world.log().clear_captured();
    EXPECT_FALSE(s.finder->PathFinding(center(0, 0), center(4, 0)).has_value());
    EXPECT_EQ(s.lines().back(), "최단경로업슴..");
}

TEST(FindPath, BoundsAwayFromTheOriginReadTreesByCellAndObstaclesByOffset) {
    Stage s({{-5, -5, 0}, {12, 12, 1}});
    s.trees->set_tile({2, 3, 0}, 0);
    s.obstacles->set_tile({2, 3, 0}, 0);
    s.finder->Initialize();
    EXPECT_EQ(s.finder->sizeX, 12);
    EXPECT_EQ(s.finder->sizeY, 12);
    EXPECT_TRUE(s.finder->GetIfIsWall(2, 3));
    EXPECT_TRUE(s.finder->GetIfIsWall(7, 8));
    int walls = 0;
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 12; ++y) walls += s.finder->GetIfIsWall(x, y);
    EXPECT_EQ(walls, 2);
    EXPECT_FALSE(s.finder->allowDiagonal);
    EXPECT_FALSE(s.finder->dontCrossCorner);
}

TEST(FindPath, CallerErrorsGiveNoPathAndAnErrorLine) {
    Stage s({{0, 0, 0}, {3, 3, 1}});
    EXPECT_FALSE(s.finder->PathFinding(center(0, 0), center(1, 1)).has_value());  // before Initialize
    s.finder->Initialize();
    EXPECT_FALSE(s.finder->PathFinding(center(0, 0), center(7, 1)).has_value());  // off the grid
    EXPECT_TRUE(s.finder->GetIfIsWall(-1, 0));
    int errors = 0;
    for (auto& l : s.world.log().captured()) errors += l.level == engine::Log::Level::error;
    EXPECT_EQ(errors, 2);
}
