#include "engine/navigation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/path_agent.hpp"
#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

// ---- grid --------------------------------------------------------------------------------------

NavGrid::NavGrid(const NavGridSettings& s) : settings_(s) {
    settings_.width = std::max(0, s.width);
    settings_.height = std::max(0, s.height);
    if (settings_.cell_size <= 0) settings_.cell_size = 1;
    blocked_.assign(static_cast<size_t>(settings_.width) * settings_.height, 0);
}

void NavGrid::set_walkable(vec3i c, bool on) {
    if (contains(c)) blocked_[index(c)] = on ? 0 : 1;
}

vec3i NavGrid::cell_of(vec2 p) const {
    float cs = settings_.cell_size;
    return {static_cast<int>(std::floor((p.x - settings_.origin.x) / cs)),
            static_cast<int>(std::floor((p.y - settings_.origin.y) / cs)), 0};
}

vec3i NavGrid::clamp(vec3i c) const {
    return {std::clamp(c.x, 0, std::max(0, width() - 1)), std::clamp(c.y, 0, std::max(0, height() - 1)), 0};
}

vec2 NavGrid::cell_min(vec3i c) const {
    float cs = settings_.cell_size;
    return {settings_.origin.x + c.x * cs, settings_.origin.y + c.y * cs};
}

vec2 NavGrid::center_of(vec3i c) const {
    float h = settings_.cell_size / 2;
    return cell_min(c) + vec2{h, h};
}

int NavGrid::heuristic(int a, int b) const {
    // Octile distance: exact on an open grid, so the search stays optimal.
    int dx = std::abs(a % width() - b % width());
    int dy = std::abs(a / width() - b / width());
    return straight_cost * std::max(dx, dy) + (diagonal_cost - straight_cost) * std::min(dx, dy);
}

NavGrid::PathResult NavGrid::find_path(vec3i start, vec3i goal, bool allow_partial) const {
    PathResult out;
    if (!contains(start) || !contains(goal)) return out;
    size_t n = blocked_.size();
    if (g_.size() != n) {
        g_.assign(n, 0);
        parent_.assign(n, -1);
        seen_.assign(n, 0);
        closed_.assign(n, 0);
        stamp_ = 0;
    }
    if (++stamp_ == 0) {  // wrapped: old stamps could look current
        std::fill(seen_.begin(), seen_.end(), 0);
        std::fill(closed_.begin(), closed_.end(), 0);
        stamp_ = 1;
    }

    struct Entry {
        int f, h, idx;
        bool operator>(const Entry& o) const { return f != o.f ? f > o.f : h != o.h ? h > o.h : idx > o.idx; }
    };
    std::vector<Entry> heap;
    auto push = [&](Entry e) {
        heap.push_back(e);
        std::push_heap(heap.begin(), heap.end(), std::greater<>());
    };

    int s = index(start), t = index(goal);
    g_[s] = 0;
    parent_[s] = -1;
    seen_[s] = stamp_;
    push({heuristic(s, t), heuristic(s, t), s});
    int best = s, best_h = heuristic(s, t);
    static constexpr int dx[8] = {0, 1, 0, -1, 1, 1, -1, -1};
    static constexpr int dy[8] = {1, 0, -1, 0, 1, -1, -1, 1};

    bool found = false;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<>());
        Entry e = heap.back();
        heap.pop_back();
        if (closed_[e.idx] == stamp_) continue;  // a stale copy
        closed_[e.idx] = stamp_;
        if (e.idx == t) {
            found = true;
            break;
        }
        if (e.h < best_h || (e.h == best_h && g_[e.idx] < g_[best])) best = e.idx, best_h = e.h;
        int cx = e.idx % width(), cy = e.idx / width();
        for (int k = 0; k < 8; ++k) {
            vec3i nc{cx + dx[k], cy + dy[k], 0};
            if (!walkable(nc)) continue;
            bool diagonal = k >= 4;
            if (diagonal && (!walkable({cx + dx[k], cy, 0}) || !walkable({cx, cy + dy[k], 0}))) continue;
            int ni = index(nc);
            if (closed_[ni] == stamp_) continue;
            int ng = g_[e.idx] + (diagonal ? diagonal_cost : straight_cost);
            if (seen_[ni] == stamp_ && ng >= g_[ni]) continue;
            seen_[ni] = stamp_;
            g_[ni] = ng;
            parent_[ni] = e.idx;
            int h = heuristic(ni, t);
            push({ng + h, h, ni});
        }
    }
    if (!found && !allow_partial) return out;
    int end = found ? t : best;
    for (int i = end; i != -1; i = parent_[i]) out.cells.push_back({i % width(), i / width(), 0});
    std::reverse(out.cells.begin(), out.cells.end());
    out.cost = g_[end];
    out.reached = found;
    return out;
}

vec3i NavGrid::nearest_walkable(vec3i c, int max_radius) const {
    if (walkable(c)) return c;
    for (int r = 1; r <= max_radius; ++r) {
        vec3i best = c;
        int best_d = std::numeric_limits<int>::max();
        for (int y = c.y - r; y <= c.y + r; ++y)
            for (int x = c.x - r; x <= c.x + r; ++x) {
                if (std::max(std::abs(x - c.x), std::abs(y - c.y)) != r || !walkable({x, y, 0})) continue;
                int d = (x - c.x) * (x - c.x) + (y - c.y) * (y - c.y);
                if (d < best_d) best_d = d, best = {x, y, 0};
            }
        if (best_d != std::numeric_limits<int>::max()) return best;
    }
    return c;
}

bool NavGrid::line_walkable(vec2 a, vec2 b, float radius) const {
    vec2 d = b - a;
    float len = d.length();
    vec2 side = len > 1e-5f ? vec2{-d.y / len, d.x / len} * radius : vec2{};
    float step = settings_.cell_size * 0.1f;
    int samples = std::max(1, static_cast<int>(std::ceil(len / step)));
    for (float s : {0.0f, 1.0f, -1.0f}) {
        vec2 o = a + side * s;
        for (int i = 0; i <= samples; ++i) {
            vec2 p = o + d * (static_cast<float>(i) / samples);
            if (!walkable(cell_of(p))) return false;
        }
    }
    return true;
}

// ---- navigation service ------------------------------------------------------------------------

Navigation::Navigation(World& world) : world_(world) {}
Navigation::~Navigation() = default;

void Navigation::configure(const NavGridSettings& settings) {
    grid_ = NavGrid(settings);
    pending_.clear();
    full_scan_pending_ = true;
}

void Navigation::refresh(const Bounds& box) {
    if (configured()) pending_.push_back(box);
}

void Navigation::refresh_all() {
    if (configured()) full_scan_pending_ = true;
}

void Navigation::scan_cells(int x0, int y0, int x1, int y1) {
    const NavGridSettings& s = grid_.settings();
    float half = s.cell_size * (0.5f - std::clamp(s.probe_margin, 0.0f, 0.45f));
    Physics& physics = world_.physics();
    for (int y = std::max(0, y0); y <= std::min(grid_.height() - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(grid_.width() - 1, x1); ++x) {
            vec2 c = grid_.center_of({x, y, 0});
            bool blocked = physics.overlap_box(c, {half, half}, s.obstacle_mask, s.triggers_block);
            grid_.set_walkable({x, y, 0}, !blocked);
        }
}

void Navigation::ensure_scanned() {
    if (!full_scan_pending_) return;
    world_.physics().sync();
    full_scan_pending_ = false;
    scan_cells(0, 0, grid_.width() - 1, grid_.height() - 1);
}

void Navigation::apply_refreshes() {
    if (!configured() || (pending_.empty() && !full_scan_pending_)) return;
    if (full_scan_pending_) {
        pending_.clear();
        ensure_scanned();
        return;
    }
    world_.physics().sync();
    std::vector<Bounds> boxes = std::move(pending_);
    pending_.clear();
    const float cs = grid_.settings().cell_size;
    const vec2 o = grid_.settings().origin;
    for (const Bounds& b : boxes) {
        // Every cell that the box reaches into; a box that only touches a cell's edge leaves it.
        vec3 lo = b.min(), hi = b.max();
        int x0 = static_cast<int>(std::floor((lo.x - o.x) / cs));
        int y0 = static_cast<int>(std::floor((lo.y - o.y) / cs));
        int x1 = static_cast<int>(std::ceil((hi.x - o.x) / cs)) - 1;
        int y1 = static_cast<int>(std::ceil((hi.y - o.y) / cs)) - 1;
        scan_cells(x0, y0, x1, y1);
    }
}

std::vector<vec2> Navigation::find_path(vec2 from, vec2 to) {
    if (!configured()) return {to};
    ensure_scanned();
    vec3i raw_goal = grid_.cell_of(to);
    vec3i start = grid_.nearest_walkable(grid_.clamp(grid_.cell_of(from)), 8);
    vec3i goal = grid_.nearest_walkable(grid_.clamp(raw_goal), 8);
    NavGrid::PathResult r = grid_.find_path(start, goal, true);
    std::vector<vec2> out;
    out.reserve(r.cells.size());
    for (vec3i c : r.cells) out.push_back(grid_.center_of(c));
    if (!out.empty() && r.reached && goal == raw_goal) out.back() = to;
    return out;
}

void Navigation::step_agents(double dt) {
    for (size_t i = 0; i < agents_.size(); ++i) {
        PathAgent* a = agents_[i];
        if (a && a->started() && a->object().active()) a->step(dt);
    }
    std::erase(agents_, nullptr);
}

void Navigation::add_agent(PathAgent& agent) {
    if (std::find(agents_.begin(), agents_.end(), &agent) == agents_.end()) agents_.push_back(&agent);
}

void Navigation::remove_agent(PathAgent& agent) {
    // Agents may go while the agents step (an agent's move can end in a removal): leave a hole.
    std::replace(agents_.begin(), agents_.end(), &agent, static_cast<PathAgent*>(nullptr));
}

}  // namespace engine
