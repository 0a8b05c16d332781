// The walkability grid: A* paths and costs, and cells scanned from physics shapes and refreshed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "engine/collider.hpp"
#include "engine/navigation.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

using namespace engine;

namespace {

// Rows from the top; '#' blocked, 'S' start, 'G' goal.
struct Ascii {
    NavGrid grid;
    vec3i start, goal;
};

Ascii parse(const std::vector<std::string>& rows) {
    Ascii a;
    int h = static_cast<int>(rows.size()), w = static_cast<int>(rows[0].size());
    a.grid = NavGrid({{0, 0}, w, h, 1, 0, false, 0.05f});
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            vec3i c{x, h - 1 - r, 0};
            char ch = rows[r][x];
            a.grid.set_walkable(c, ch != '#');
            if (ch == 'S' || ch == 's') a.start = c;
            if (ch == 'G') a.goal = c;
            if (ch == 's') a.grid.set_walkable(c, false);  // a blocked start
        }
    return a;
}

// Every step goes to a neighbour, enters only free cells and never cuts a corner; returns the cost.
int check_steps(const NavGrid& g, const std::vector<vec3i>& cells) {
    int cost = 0;
    for (size_t i = 1; i < cells.size(); ++i) {
        vec3i a = cells[i - 1], b = cells[i];
        int dx = b.x - a.x, dy = b.y - a.y;
        EXPECT_TRUE(std::abs(dx) <= 1 && std::abs(dy) <= 1 && (dx || dy)) << "jump at " << i;
        EXPECT_TRUE(g.walkable(b)) << "blocked cell at " << i;
        if (dx && dy) {
            EXPECT_TRUE(g.walkable({a.x + dx, a.y, 0}) && g.walkable({a.x, a.y + dy, 0})) << "corner cut at " << i;
            cost += NavGrid::diagonal_cost;
        } else {
            cost += NavGrid::straight_cost;
        }
    }
    return cost;
}

// Plain Dijkstra over the same moves, to hold A*'s costs against: the cost of every cell from s,
// -1 where it cannot be reached.
std::vector<int> dijkstra(const NavGrid& g, vec3i s) {
    std::vector<int> dist(g.width() * g.height(), -1);
    using E = std::pair<int, int>;
    std::priority_queue<E, std::vector<E>, std::greater<>> q;
    auto id = [&](vec3i c) { return c.y * g.width() + c.x; };
    dist[id(s)] = 0;
    q.push({0, id(s)});
    while (!q.empty()) {
        auto [d, i] = q.top();
        q.pop();
        if (d > dist[i]) continue;
        vec3i c{i % g.width(), i / g.width(), 0};
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                vec3i n{c.x + dx, c.y + dy, 0};
                if ((!dx && !dy) || !g.walkable(n)) continue;
                if (dx && dy && (!g.walkable({c.x + dx, c.y, 0}) || !g.walkable({c.x, c.y + dy, 0}))) continue;
                int nd = d + (dx && dy ? 14 : 10);
                if (dist[id(n)] < 0 || nd < dist[id(n)]) dist[id(n)] = nd, q.push({nd, id(n)});
            }
    }
    return dist;
}

int octile(vec3i a, vec3i b) {
    int dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
}

// The grid's search done plainly: every step out of every expanded cell tried, in the grid's order
// of steps, with the open list a ring of newest-first buckets by f cost. Its cells are the ones the
// wolves' walks were tuned on: the grid must give these very cells, not only a path as cheap.
NavGrid::PathResult plain_search(const NavGrid& g, vec3i s, vec3i t, bool partial) {
    const int dx[8] = {0, 1, 0, -1, 1, 1, -1, -1}, dy[8] = {1, 0, -1, 0, 1, -1, -1, 1};
    const int w = g.width();
    std::vector<int> cost(static_cast<size_t>(w * g.height()), -1), parent(cost.size(), -1);
    std::vector<std::pair<int, int>> buckets[32];
    auto id = [&](vec3i c) { return c.y * w + c.x; };
    auto at = [&](int i) { return vec3i{i % w, i / w, 0}; };
    auto trace = [&](int end) {
        NavGrid::PathResult r;
        for (int i = end; i != -1; i = parent[i]) r.cells.insert(r.cells.begin(), at(i));
        r.cost = cost[end];
        return r;
    };
    int f = octile(s, t), best = id(s), best_h = f;
    size_t open = 1;
    cost[id(s)] = 0;
    buckets[f & 31].push_back({id(s), 0});
    while (open > 0) {
        while (buckets[f & 31].empty()) ++f;
        const auto [i, gi] = buckets[f & 31].back();
        buckets[f & 31].pop_back();
        --open;
        if (gi != cost[i]) continue;
        if (i == id(t)) {
            NavGrid::PathResult r = trace(i);
            r.reached = true;
            return r;
        }
        if (f - gi < best_h || (f - gi == best_h && gi < cost[best])) best = i, best_h = f - gi;
        const vec3i c = at(i);
        for (int k = 0; k < 8; ++k) {
            const vec3i n{c.x + dx[k], c.y + dy[k], 0};
            if (!g.walkable(n)) continue;
            if (k >= 4 && (!g.walkable({n.x, c.y, 0}) || !g.walkable({c.x, n.y, 0}))) continue;
            const int ng = gi + (k < 4 ? 10 : 14);
            if (cost[id(n)] >= 0 && ng >= cost[id(n)]) continue;
            cost[id(n)] = ng, parent[id(n)] = i;
            buckets[(ng + octile(n, t)) & 31].push_back({id(n), ng});
            ++open;
        }
    }
    return partial ? trace(best) : NavGrid::PathResult{};
}

}  // namespace

TEST(NavigationGrid, PathsAndCosts) {
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        int cost;  // -1: no path
    } cases[] = {
        {"straight", {"S...G"}, 40},
        {"diagonal", {"...G", "....", "....", "S..."}, 42},
        {"around a wall, no corner cut", {"S#G", ".#.", "..."}, 60},
        {"no squeezing between two corners", {"#G", "S#"}, -1},
        {"no cutting one corner", {".G", "S#"}, 20},
        {"walled off", {"S#G"}, -1},
        {"goal blocked", {"S.#"}, -1},
        {"same cell", {"..S.."}, 0},
        {"blocked start still leaves", {"s..G"}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ascii a = parse(c.rows);
        if (std::string(c.what) == "goal blocked") a.goal = {2, 0, 0};
        if (std::string(c.what) == "same cell") a.goal = a.start;
        NavGrid::PathResult r = a.grid.find_path(a.start, a.goal);
        if (c.cost < 0) {
            EXPECT_TRUE(r.cells.empty());
            continue;
        }
        ASSERT_FALSE(r.cells.empty());
        EXPECT_TRUE(r.reached);
        EXPECT_EQ(r.cells.front(), a.start);
        EXPECT_EQ(r.cells.back(), a.goal);
        EXPECT_EQ(r.cost, c.cost);
        EXPECT_EQ(check_steps(a.grid, r.cells), c.cost);
    }
}

TEST(NavigationGrid, UnreachableGoalGivesTheWayToTheNearestReachableCell) {
    Ascii a = parse({"S..#.", "...#G", "...#."});
    NavGrid::PathResult r = a.grid.find_path(a.start, a.goal, true);
    EXPECT_FALSE(r.reached);
    ASSERT_FALSE(r.cells.empty());
    EXPECT_EQ(r.cells.back(), (vec3i{2, 1, 0}));
    EXPECT_TRUE(a.grid.find_path(a.start, a.goal, false).cells.empty());
}

TEST(NavigationGrid, CostsMatchAPlainDijkstraOnRandomGrids) {
    // One grid for every round, its cells drawn again each time: the steps out of a cell must
    // follow its neighbours being blocked and freed, and nothing may linger from the last search.
    const int w = 24, h = 18;
    NavGrid g({{0, 0}, w, h, 1, 0, false, 0.05f});
    std::mt19937 rng(7);
    int unreachable = 0;
    for (int round = 0; round < 40; ++round) {
        int blocked_percent = 20 + round % 4 * 10;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) g.set_walkable({x, y, 0}, static_cast<int>(rng() % 100) >= blocked_percent);
        vec3i s{static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0};
        vec3i t{static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0};
        g.set_walkable(s, true);
        g.set_walkable(t, true);
        std::vector<int> dist = dijkstra(g, s);
        auto cost_to = [&](vec3i c) { return dist[c.y * w + c.x]; };
        SCOPED_TRACE(round);
        NavGrid::PathResult r = g.find_path(s, t), partial = g.find_path(s, t, true);
        ASSERT_FALSE(partial.cells.empty());
        EXPECT_EQ(partial.cells.front(), s);
        EXPECT_EQ(check_steps(g, partial.cells), partial.cost);
        if (cost_to(t) >= 0) {
            EXPECT_EQ(r.cost, cost_to(t));
            EXPECT_EQ(check_steps(g, r.cells), cost_to(t));
            EXPECT_EQ(partial.cost, cost_to(t));
            EXPECT_TRUE(partial.reached);
            continue;
        }
        // Unreachable: no way at all, or the cheapest way to the reachable cell nearest the goal
        // (the cheapest such cell when several are as near).
        ++unreachable;
        EXPECT_TRUE(r.cells.empty());
        EXPECT_FALSE(partial.reached);
        int nearest = INT32_MAX, cheapest = INT32_MAX;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                vec3i c{x, y, 0};
                if (cost_to(c) < 0) continue;
                if (octile(c, t) < nearest) nearest = octile(c, t), cheapest = cost_to(c);
                else if (octile(c, t) == nearest) cheapest = std::min(cheapest, cost_to(c));
            }
        EXPECT_EQ(octile(partial.cells.back(), t), nearest);
        EXPECT_EQ(partial.cost, cheapest);
    }
    EXPECT_GE(unreachable, 5);  // the table above must keep some goals out of reach
}

// The search skips the steps it can tell are no use; its paths stay those of trying every step,
// cell for cell, on open fields, mazes and walled-off goals, from free and from blocked starts.
TEST(NavigationGrid, PathsAreTheCellsOfTryingEveryStep) {
    const int w = 30, h = 20;
    NavGrid g({{0, 0}, w, h, 1, 0, false, 0.05f});
    std::mt19937 rng(5);
    int reached = 0, partial = 0;
    for (int round = 0; round < 24; ++round) {
        const int blocked_percent = round % 6 * 9;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) g.set_walkable({x, y, 0}, static_cast<int>(rng() % 100) >= blocked_percent);
        for (int ask = 0; ask < 60; ++ask) {
            const vec3i s{static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0};
            const vec3i t{static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0};
            const bool allow_partial = ask % 2 == 0;
            const NavGrid::PathResult got = g.find_path(s, t, allow_partial),
                                      want = plain_search(g, s, t, allow_partial);
            ASSERT_EQ(got.cells, want.cells)
                << "round " << round << " from " << s.x << "," << s.y << " to " << t.x << "," << t.y;
            EXPECT_EQ(got.cost, want.cost);
            EXPECT_EQ(got.reached, want.reached);
            (want.reached ? reached : partial) += !want.cells.empty();
        }
    }
    EXPECT_GT(reached, 300);
    EXPECT_GT(partial, 50);
}

// A kept path or straight way is the grid's own answer, and none outlives a change of a cell: walkers
// asking the same twice, between and after cells blocked and freed, get what a new search gives.
TEST(NavigationGrid, KeptPathsAndWaysAreTheGridsAnswerUntilACellChanges) {
    const int w = 20, h = 14;
    NavGrid g({{0, 0}, w, h, 1, 0, false, 0.05f});
    std::mt19937 rng(11);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) g.set_walkable({x, y, 0}, rng() % 4 != 0);
    struct Ask {
        vec3i start, goal;
        bool partial;
    };
    std::vector<Ask> asks;
    for (int i = 0; i < 12; ++i)
        asks.push_back({{static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0},
                        {static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0},
                        i % 3 != 0});
    asks.push_back({{-1, 0, 0}, {3, 3, 0}, true});  // off the grid: no cells
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        for (int twice = 0; twice < 2; ++twice)
            for (const Ask& a : asks) {
                const NavGrid::PathResult fresh = g.find_path(a.start, a.goal, a.partial);
                const NavGrid::PathResult& kept = g.find_path_kept(a.start, a.goal, a.partial);
                EXPECT_EQ(kept.cells, fresh.cells);
                EXPECT_EQ(kept.cost, fresh.cost);
                EXPECT_EQ(kept.reached, fresh.reached);
            }
        // Straight ways between the cells of the kept paths, as the straightening asks them: the kept
        // answers are the walk's, asked twice, and after the cell below has turned over.
        for (int twice = 0; twice < 2; ++twice)
            for (const Ask& a : asks) {
                const std::vector<vec3i>& cells = g.find_path_kept(a.start, a.goal, a.partial).cells;
                for (size_t i = 0; i + 1 < cells.size(); ++i)
                    for (size_t j = i + 1; j < cells.size(); j += 2) {
                        const vec2 from = g.center_of(cells[i]), to = g.center_of(cells[j]);
                        EXPECT_EQ(g.line_walkable_kept(from, to, 0.3f), g.line_walkable(from, to, 0.3f));
                    }
            }
        // One cell on a kept way (or any cell) turns over; setting a cell as it is changes nothing.
        const NavGrid::PathResult& some = g.find_path_kept(asks[round % 12].start, asks[round % 12].goal, true);
        vec3i c = some.cells.size() > 2 ? some.cells[some.cells.size() / 2]
                                        : vec3i{static_cast<int>(rng() % w), static_cast<int>(rng() % h), 0};
        const uint64_t before = g.cells_version();
        g.set_walkable(c, g.walkable(c));
        EXPECT_EQ(g.cells_version(), before);
        g.set_walkable(c, !g.walkable(c));
        EXPECT_NE(g.cells_version(), before);
    }
}

// A straight way is walkable when every sample along it and along its two sides (a tenth of a
// cell apart) is on a free cell: the grid's answer, on random grids of a few cell sizes and with
// ways laid along rows, columns and cell edges, is that of trying every sample, also while cells
// turn over between the questions.
TEST(NavigationGrid, LineWalkableAsEverySampleTried) {
    std::mt19937 rng(21);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto every_sample = [](const NavGrid& g, vec2 a, vec2 b, float radius) {
        const vec2 d = b - a;
        const float len = d.length();
        const vec2 side = len > 1e-5f ? vec2{-d.y / len, d.x / len} * radius : vec2{};
        const int samples = std::max(1, static_cast<int>(std::ceil(len / (g.settings().cell_size * 0.1f))));
        for (const vec2 o : {a, a + side, a - side})
            for (int i = 0; i <= samples; ++i) {
                const vec2 p = o + d * (static_cast<float>(i) / samples);
                vec2 q{p.x - g.settings().origin.x, p.y - g.settings().origin.y};
                if (g.settings().cell_size != 1) q = {q.x / g.settings().cell_size, q.y / g.settings().cell_size};
                if (!g.walkable({static_cast<int>(std::floor(q.x)), static_cast<int>(std::floor(q.y)), 0}))
                    return false;
            }
        return true;
    };
    int walkable = 0, blocked = 0;
    for (float cell : {1.0f, 0.5f, 2.3f}) {
        NavGrid g({{-3.5f, 1.25f}, 40, 30, cell, 0, false, 0.05f});
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) g.set_walkable({x, y, 0}, rng() % 9 != 0);
        const vec2 lo = g.settings().origin, hi = lo + vec2{40 * cell, 30 * cell};
        for (int trial = 0; trial < 6000; ++trial) {
            vec2 a{uniform(lo.x, hi.x), uniform(lo.y, hi.y)};
            vec2 b = a + vec2{uniform(-8, 8), uniform(-8, 8)} * cell;
            switch (trial % 5) {
                case 0: b.y = a.y; break;                                                            // along a row
                case 1: b.x = a.x; break;                                                            // along a column
                case 2: a.x = b.x = lo.x + static_cast<float>(rng() % 40) * cell; break;             // on a cell edge
                case 3: b = a + vec2{uniform(-0.05f, 0.05f), uniform(-0.05f, 0.05f)} * cell; break;  // short
                default: break;
            }
            const float radius = trial % 2 ? 0.0f : uniform(0, 0.6f) * cell;
            if (trial % 7 == 6) {  // a cell on the way turns over before it is asked
                const vec3i c = g.clamp(g.cell_of(a + (b - a) * uniform(0, 1)));
                g.set_walkable(c, !g.walkable(c));
            }
            const bool want = every_sample(g, a, b, radius);
            (want ? walkable : blocked) += 1;
            ASSERT_EQ(g.line_walkable(a, b, radius), want)
                << "cell " << cell << " from " << a.x << "," << a.y << " to " << b.x << "," << b.y << " r " << radius;
        }
    }
    EXPECT_GT(walkable, 1000);
    EXPECT_GT(blocked, 1000);
}

TEST(NavigationGrid, CellsFollowShapesOnObstacleLayersAfterARefresh) {
    World w;
    SceneObject& trees_obj = w.create_object("Trees");
    trees_obj.set_layer(4);
    TileMap& trees = trees_obj.add_component<TileMap>();
    trees.set_tileset({{0, "tree", "Tree"}});
    trees.resize({{0, 0, 0}, {12, 8, 1}});
    for (int y = 0; y < 8; ++y) trees.set_tile({6, y, 0}, 0);
    trees_obj.add_component<TileMapCollider>();

    SceneObject& house = w.create_object("House");  // solid, but on a layer that does not block
    house.set_layer(5);
    house.set_position({2.5f, 2.5f});
    house.add_component<BoxCollider>();
    SceneObject& area = w.create_object("Area");  // an area on the obstacle layer
    area.set_layer(4);
    area.set_position({9.5f, 5.5f});
    area.add_component<CircleCollider>(0.5f).is_trigger = true;

    Navigation& nav = w.navigation();
    nav.configure({{0, 0}, 12, 8, 1, 1u << 4, false, 0.05f});
    w.frame(0.02);  // the first scan happens at the end of the frame
    const NavGrid& g = nav.grid();
    for (int y = 0; y < 8; ++y) {
        EXPECT_FALSE(g.walkable({6, y, 0}));
        EXPECT_TRUE(g.walkable({5, y, 0}));  // a tile's box does not block its neighbours
        EXPECT_TRUE(g.walkable({7, y, 0}));
    }
    EXPECT_TRUE(g.walkable({2, 2, 0}));
    EXPECT_TRUE(g.walkable({9, 5, 0}));

    // A removed tree frees its cell only once a refresh of a box around it has been applied.
    trees.remove_tile({6, 4, 0});
    w.frame(0.02);
    EXPECT_FALSE(g.walkable({6, 4, 0}));
    nav.refresh({{6.5f, 1.5f, 0}, {3, 3, 0}});  // reaches rows 0 to 4, not the gap
    nav.refresh({{9.5f, 4.5f, 0}, {3, 3, 0}});  // reaches x from 6.5: column 6
    EXPECT_EQ(nav.pending_refreshes(), 2u);
    EXPECT_FALSE(g.walkable({6, 4, 0}));  // queued, not applied yet
    trees.remove_tile({6, 7, 0});
    w.frame(0.02);
    EXPECT_EQ(nav.pending_refreshes(), 0u);
    EXPECT_TRUE(g.walkable({6, 4, 0}));
    EXPECT_TRUE(g.walkable({6, 7, 0}));  // read when the refresh was applied, not when asked

    // A shape put where code placed it this frame is seen by the refresh.
    house.set_layer(4);
    house.set_position({3.5f, 6.5f});
    nav.refresh({{3.5f, 6.5f, 0}, {0.5f, 0.5f, 0}});
    w.frame(0.02);
    EXPECT_FALSE(g.walkable({3, 6, 0}));

    std::vector<vec2> path = nav.find_path({1.5f, 1.5f}, {10.5f, 1.5f});
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.back(), (vec2{10.5f, 1.5f}));
    bool through_gap = false;
    for (vec2 p : path) through_gap |= g.cell_of(p) == vec3i{6, 4, 0} || g.cell_of(p) == vec3i{6, 7, 0};
    EXPECT_TRUE(through_gap);
}
