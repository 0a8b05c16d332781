// Our grid A* against Boost Graph Library's astar_search on the same 256 x 256 grid with 30% of
// the cells blocked: same start, same goal, same moves (8 directions, no corner cutting, 10/14).
// Both sides keep their work buffers between searches and neither builds its graph inside the
// timed loop. BGL's counter times_ours says how many times as long it takes as ours did just
// before in the same run.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <boost/graph/compressed_sparse_row_graph.hpp>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include "engine/navigation.hpp"

namespace {

constexpr int kSize = 256;

struct Field {
    engine::NavGrid grid;
    engine::vec3i start{0, 0, 0}, goal{kSize - 1, kSize - 1, 0};
};

// The first seed whose corners are joined, so both searches have a path to find.
const Field& field() {
    static const Field f = [] {
        for (unsigned seed = 1;; ++seed) {
            Field f;
            f.grid = engine::NavGrid({{0, 0}, kSize, kSize, 1, 0, false, 0.05f});
            std::mt19937 rng(seed);
            for (int y = 0; y < kSize; ++y)
                for (int x = 0; x < kSize; ++x) f.grid.set_walkable({x, y, 0}, rng() % 100 >= 30);
            f.grid.set_walkable(f.start, true);
            f.grid.set_walkable(f.goal, true);
            if (f.grid.find_path(f.start, f.goal).reached) return f;
        }
    }();
    return f;
}

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, int>>;
using Vertex = Graph::vertex_descriptor;

const Graph& graph() {
    static const Graph g = [] {
        const engine::NavGrid& grid = field().grid;
        Graph g(kSize * kSize);
        auto id = [](int x, int y) { return static_cast<Vertex>(y * kSize + x); };
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                if (!grid.walkable({x, y, 0})) continue;
                // Each undirected edge once: right, up, and the two upward diagonals.
                const int moves[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
                for (auto& m : moves) {
                    int nx = x + m[0], ny = y + m[1];
                    if (!grid.walkable({nx, ny, 0})) continue;
                    bool diagonal = m[0] && m[1];
                    if (diagonal && (!grid.walkable({nx, y, 0}) || !grid.walkable({x, ny, 0}))) continue;
                    boost::add_edge(id(x, y), id(nx, ny), diagonal ? 14 : 10, g);
                }
            }
        return g;
    }();
    return g;
}

class Octile : public boost::astar_heuristic<Graph, int> {
public:
    explicit Octile(Vertex goal) : gx_(static_cast<int>(goal) % kSize), gy_(static_cast<int>(goal) / kSize) {}
    int operator()(Vertex v) const {
        int dx = std::abs(static_cast<int>(v) % kSize - gx_), dy = std::abs(static_cast<int>(v) / kSize - gy_);
        return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
    }

private:
    int gx_, gy_;
};

struct Found {};
class StopAtGoal : public boost::default_astar_visitor {
public:
    explicit StopAtGoal(Vertex goal) : goal_(goal) {}
    void examine_vertex(Vertex v, const Graph&) const {
        if (v == goal_) throw Found{};
    }

private:
    Vertex goal_;
};

// BGL's work maps, kept between searches as ours are. What astar_search does per call all the same,
// setting every vertex up and making its heap's index map, is part of its cost.
struct BoostMaps {
    std::vector<int> dist = std::vector<int>(kSize * kSize);
    std::vector<int> rank = std::vector<int>(kSize * kSize);
    std::vector<Vertex> pred = std::vector<Vertex>(kSize * kSize);
    std::vector<boost::default_color_type> color = std::vector<boost::default_color_type>(kSize * kSize);
};

int boost_cost(BoostMaps& m) {
    const Graph& g = graph();
    Vertex s = static_cast<Vertex>(field().start.y * kSize + field().start.x);
    Vertex t = static_cast<Vertex>(field().goal.y * kSize + field().goal.x);
    auto index = boost::get(boost::vertex_index, g);
    try {
        boost::astar_search(g, s, Octile(t),
                            boost::visitor(StopAtGoal(t))
                                .distance_map(boost::make_iterator_property_map(m.dist.begin(), index))
                                .rank_map(boost::make_iterator_property_map(m.rank.begin(), index))
                                .predecessor_map(boost::make_iterator_property_map(m.pred.begin(), index))
                                .color_map(boost::make_iterator_property_map(m.color.begin(), index)));
    } catch (const Found&) { return m.dist[t]; }
    return -1;
}

// The same graph as a compressed_sparse_row_graph: BGL's compact, cache-friendly layout for a
// graph that does not change, built once from the same edges (both ways, as undirected).
struct CsrEdge {
    int weight;
};
using Csr = boost::compressed_sparse_row_graph<boost::directedS, boost::no_property, CsrEdge>;
using CsrVertex = Csr::vertex_descriptor;

const Csr& csr() {
    static const Csr g = [] {
        const Graph& adj = graph();
        std::vector<std::pair<CsrVertex, CsrVertex>> edges;
        std::vector<CsrEdge> weights;
        auto w = boost::get(boost::edge_weight, adj);
        for (auto [e, end] = boost::edges(adj); e != end; ++e) {
            CsrVertex a = boost::source(*e, adj), b = boost::target(*e, adj);
            edges.push_back({a, b});
            weights.push_back({w[*e]});
            edges.push_back({b, a});
            weights.push_back({w[*e]});
        }
        return Csr(boost::edges_are_unsorted_multi_pass, edges.begin(), edges.end(), weights.begin(),
                   static_cast<CsrVertex>(kSize * kSize));
    }();
    return g;
}

class CsrOctile : public boost::astar_heuristic<Csr, int> {
public:
    explicit CsrOctile(CsrVertex goal) : gx_(static_cast<int>(goal) % kSize), gy_(static_cast<int>(goal) / kSize) {}
    int operator()(CsrVertex v) const {
        int dx = std::abs(static_cast<int>(v) % kSize - gx_), dy = std::abs(static_cast<int>(v) / kSize - gy_);
        return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
    }

private:
    int gx_, gy_;
};

class CsrStopAtGoal : public boost::default_astar_visitor {
public:
    explicit CsrStopAtGoal(CsrVertex goal) : goal_(goal) {}
    void examine_vertex(CsrVertex v, const Csr&) const {
        if (v == goal_) throw Found{};
    }

private:
    CsrVertex goal_;
};

struct CsrMaps {
    std::vector<int> dist = std::vector<int>(kSize * kSize);
    std::vector<int> rank = std::vector<int>(kSize * kSize);
    std::vector<CsrVertex> pred = std::vector<CsrVertex>(kSize * kSize);
    std::vector<boost::default_color_type> color = std::vector<boost::default_color_type>(kSize * kSize);
};

int csr_cost(CsrMaps& m) {
    const Csr& g = csr();
    CsrVertex s = static_cast<CsrVertex>(field().start.y * kSize + field().start.x);
    CsrVertex t = static_cast<CsrVertex>(field().goal.y * kSize + field().goal.x);
    auto index = boost::get(boost::vertex_index, g);
    try {
        boost::astar_search_no_init(g, s, CsrOctile(t),
                                    boost::visitor(CsrStopAtGoal(t))
                                        .distance_map(boost::make_iterator_property_map(m.dist.begin(), index))
                                        .rank_map(boost::make_iterator_property_map(m.rank.begin(), index))
                                        .predecessor_map(boost::make_iterator_property_map(m.pred.begin(), index))
                                        .color_map(boost::make_iterator_property_map(m.color.begin(), index))
                                        .weight_map(boost::get(&CsrEdge::weight, g))
                                        .distance_inf(std::numeric_limits<int>::max())
                                        .distance_zero(0));
    } catch (const Found&) { return m.dist[t]; }
    return -1;
}

// Resets the maps astar_search_no_init leaves to its caller: the search above then does only the
// search's own work, and the reset is timed with it, as ours clears its own buffers.
void csr_reset(CsrMaps& m) {
    const CsrVertex s = static_cast<CsrVertex>(field().start.y * kSize + field().start.x);
    std::fill(m.dist.begin(), m.dist.end(), std::numeric_limits<int>::max());
    std::fill(m.rank.begin(), m.rank.end(), std::numeric_limits<int>::max());
    std::fill(m.color.begin(), m.color.end(), boost::white_color);
    for (size_t v = 0; v < m.pred.size(); ++v) m.pred[v] = static_cast<CsrVertex>(v);
    m.dist[s] = 0;
    m.rank[s] = CsrOctile(static_cast<CsrVertex>(field().goal.y * kSize + field().goal.x))(s);
}

// The textbook A*: a std::priority_queue of (f, cell) with lazy deletion (a popped cell already
// closed is skipped), g costs and a closed flag per cell in flat arrays kept between searches,
// the same 8 moves without corner cutting and the same octile estimate.
struct TextbookAStar {
    std::vector<int> g = std::vector<int>(kSize * kSize);
    std::vector<uint8_t> closed = std::vector<uint8_t>(kSize * kSize);
    std::vector<uint8_t> open_cell = std::vector<uint8_t>(kSize * kSize);
    std::vector<int> parent = std::vector<int>(kSize * kSize);
    std::vector<uint8_t> free = [] {
        std::vector<uint8_t> f(kSize * kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) f[static_cast<size_t>(y * kSize + x)] = field().grid.walkable({x, y, 0});
        return f;
    }();

    int cost() {
        const int s = field().start.y * kSize + field().start.x, t = field().goal.y * kSize + field().goal.x;
        const int gx = t % kSize, gy = t / kSize;
        auto h = [&](int v) {
            int dx = std::abs(v % kSize - gx), dy = std::abs(v / kSize - gy);
            return 10 * std::max(dx, dy) + 4 * std::min(dx, dy);
        };
        std::fill(closed.begin(), closed.end(), 0);
        std::fill(open_cell.begin(), open_cell.end(), 0);
        using Entry = std::pair<int, int>;  // f, cell
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
        g[static_cast<size_t>(s)] = 0;
        open_cell[static_cast<size_t>(s)] = 1;
        open.push({h(s), s});
        static constexpr int moves[8][3] = {{1, 0, 10}, {-1, 0, 10}, {0, 1, 10},  {0, -1, 10},
                                            {1, 1, 14}, {-1, 1, 14}, {1, -1, 14}, {-1, -1, 14}};
        auto walkable = [&](int x, int y) {
            return x >= 0 && y >= 0 && x < kSize && y < kSize && free[static_cast<size_t>(y * kSize + x)];
        };
        while (!open.empty()) {
            const int v = open.top().second;
            open.pop();
            if (closed[static_cast<size_t>(v)]) continue;
            if (v == t) return g[static_cast<size_t>(v)];
            closed[static_cast<size_t>(v)] = 1;
            const int x = v % kSize, y = v / kSize;
            for (const auto& m : moves) {
                const int nx = x + m[0], ny = y + m[1];
                if (!walkable(nx, ny)) continue;
                if (m[0] && m[1] && (!walkable(nx, y) || !walkable(x, ny))) continue;  // no corner cutting
                const int u = ny * kSize + nx;
                if (closed[static_cast<size_t>(u)]) continue;
                const int cost = g[static_cast<size_t>(v)] + m[2];
                if (open_cell[static_cast<size_t>(u)] && cost >= g[static_cast<size_t>(u)]) continue;
                g[static_cast<size_t>(u)] = cost;
                open_cell[static_cast<size_t>(u)] = 1;
                parent[static_cast<size_t>(u)] = v;
                open.push({cost + h(u), u});
            }
        }
        return -1;
    }
};

// Runs the search once per iteration; gives the mean seconds per search.
template <class Search>
double run(benchmark::State& state, Search search) {
    auto begin = std::chrono::steady_clock::now();
    for (auto _ : state) search();
    std::chrono::duration<double> spent = std::chrono::steady_clock::now() - begin;
    return spent.count() / static_cast<double>(state.iterations());
}

// Seconds per search of our A* in its latest run, for BGL's run to be held against.
double& our_seconds() {
    static double seconds = 0;
    return seconds;
}

void OurGridAStar(benchmark::State& state) {
    const Field& f = field();
    int cost = 0;
    our_seconds() = run(state, [&] {
        auto r = f.grid.find_path(f.start, f.goal);
        cost = r.cost;
        benchmark::DoNotOptimize(r.cells.data());
    });
    state.counters["cost"] = cost;
}

void BoostGraphAStar(benchmark::State& state) {
    BoostMaps maps;
    int cost = 0;
    double seconds = run(state, [&] {
        cost = boost_cost(maps);
        benchmark::DoNotOptimize(cost);
    });
    state.counters["cost"] = cost;
    if (our_seconds() > 0) state.counters["times_ours"] = seconds / our_seconds();
    int ours = field().grid.find_path(field().start, field().goal).cost;
    state.counters["costs_equal"] = cost == ours ? 1 : 0;
    if (cost != ours) state.SkipWithError("the two searches disagree on the cost");
}

void BoostCsrAStar(benchmark::State& state) {
    CsrMaps maps;
    int cost = 0;
    double seconds = run(state, [&] {
        csr_reset(maps);
        cost = csr_cost(maps);
        benchmark::DoNotOptimize(cost);
    });
    state.counters["cost"] = cost;
    if (our_seconds() > 0) state.counters["times_ours"] = seconds / our_seconds();
    if (cost != field().grid.find_path(field().start, field().goal).cost)
        state.SkipWithError("the two searches disagree on the cost");
}

void TextbookPriorityQueueAStar(benchmark::State& state) {
    TextbookAStar search;
    int cost = 0;
    double seconds = run(state, [&] {
        cost = search.cost();
        benchmark::DoNotOptimize(cost);
    });
    state.counters["cost"] = cost;
    if (our_seconds() > 0) state.counters["times_ours"] = seconds / our_seconds();
    if (cost != field().grid.find_path(field().start, field().goal).cost)
        state.SkipWithError("the two searches disagree on the cost");
}

}  // namespace

BENCHMARK(OurGridAStar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoostGraphAStar)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoostCsrAStar)->Unit(benchmark::kMicrosecond);
BENCHMARK(TextbookPriorityQueueAStar)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
