#include "engine/navigation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>

#include "engine/path_agent.hpp"
#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

namespace {

// The eight steps: the four straight ones first, then the diagonals, each diagonal with the two
// straight steps beside it that must be open too (no cutting a corner).
constexpr int step_x[8] = {0, 1, 0, -1, 1, 1, -1, -1};
constexpr int step_y[8] = {1, 0, -1, 0, 1, -1, -1, 1};
constexpr int step_beside[8][2] = {{}, {}, {}, {}, {1, 0}, {1, 2}, {3, 2}, {3, 0}};
constexpr int S = NavGrid::straight_cost, D = NavGrid::diagonal_cost;
constexpr int step_cost[8] = {S, S, S, S, D, D, D, D};

// The cell column (or row) of a grid coordinate: static_cast<int>(std::floor(v)) from the grid's
// near side on, and -1 for any place before it (or not a number), all of them off the grid alike;
// on the grid and before it, it keeps the order of v.
inline int cell_coord(float v) { return v >= 0 ? static_cast<int>(v) : -1; }

// The steps out of a cell that a search never takes further, by the step that reached the cell
// and the steps out of that step's cell: the way back, and every neighbour that the cell before
// offered no dearer (it is a neighbour of both, and the step to it from the cell before costs no
// more than the two steps through this cell). The cell before was expanded with the cost this
// cell's was worked out from, so such a neighbour already holds that cost or less, and this cell
// would offer it more.
struct DominatedSteps {
    uint8_t mask[8][256] = {};
    constexpr DominatedSteps() {
        for (int k = 0; k < 8; ++k)
            for (int before = 0; before < 256; ++before)
                for (int j = 0; j < 8; ++j) {
                    const int x = step_x[k] + step_x[j], y = step_y[k] + step_y[j];
                    bool dominated = x == 0 && y == 0;
                    for (int i = 0; i < 8 && !dominated; ++i)
                        dominated = step_x[i] == x && step_y[i] == y && (before >> i & 1) &&
                                    step_cost[i] <= step_cost[k] + step_cost[j];
                    if (dominated) mask[k][before] = static_cast<uint8_t>(mask[k][before] | 1u << j);
                }
    }
};
constexpr DominatedSteps dominated_steps;

}  // namespace

// ---- grid --------------------------------------------------------------------------------------

NavGrid::NavGrid(const NavGridSettings& s) : settings_(s) {
    settings_.width = std::max(0, s.width);
    settings_.height = std::max(0, s.height);
    if (settings_.cell_size <= 0) settings_.cell_size = 1;
    size_t n = static_cast<size_t>(settings_.width) * settings_.height;
    blocked_.assign(n, 0);
    moves_.assign(n, 0);
    for (int k = 0; k < 8; ++k) step_offset_[k] = step_y[k] * settings_.width + step_x[k];
    for (int y = 0; y < settings_.height; ++y)
        for (int x = 0; x < settings_.width; ++x) update_moves({x, y, 0});
}

void NavGrid::change_walkable(vec3i c, bool on) {
    blocked_[index(c)] = on ? 0 : 1;
    ++cells_version_;
    // The steps out of every cell around c may have changed.
    for (int y = c.y - 1; y <= c.y + 1; ++y)
        for (int x = c.x - 1; x <= c.x + 1; ++x)
            if (contains({x, y, 0})) update_moves({x, y, 0});
}

void NavGrid::update_moves(vec3i c) {
    uint8_t m = 0;
    for (int k = 0; k < 8; ++k) {
        bool ok = walkable({c.x + step_x[k], c.y + step_y[k], 0});
        if (k >= 4) ok = ok && (m >> step_beside[k][0] & 1) && (m >> step_beside[k][1] & 1);
        if (ok) m = static_cast<uint8_t>(m | 1u << k);
    }
    moves_[index(c)] = m;
}

vec3i NavGrid::cell_of(vec2 p) const {
    float cs = settings_.cell_size;
    vec2 q{p.x - settings_.origin.x, p.y - settings_.origin.y};
    if (cs != 1) q = {q.x / cs, q.y / cs};  // a division by 1 changes nothing: the straightening asks often
    return {static_cast<int>(std::floor(q.x)), static_cast<int>(std::floor(q.y)), 0};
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

namespace {

// Octile distance: exact on an open grid, and it never drops by more than a step costs, so a cell
// taken off the open list already has its cheapest cost.
int octile(int dx, int dy) {
    dx = std::abs(dx), dy = std::abs(dy);
    return NavGrid::straight_cost * std::max(dx, dy) +
           (NavGrid::diagonal_cost - NavGrid::straight_cost) * std::min(dx, dy);
}

}  // namespace

void NavGrid::begin_search() const {
    if (nodes_.size() != blocked_.size()) {
        nodes_.assign(blocked_.size(), Node{});
        stamp_ = 0;
    }
    if (++stamp_ == 0) {  // wrapped: old stamps could look current
        std::fill(nodes_.begin(), nodes_.end(), Node{});
        stamp_ = 1;
    }
    for (auto& b : buckets_) b.clear();
}

NavGrid::PathResult NavGrid::trace(int end) const {
    size_t steps = 1;
    for (int i = end; nodes_[i].parent != -1; i = nodes_[i].parent) ++steps;
    PathResult out;
    out.cells.resize(steps);
    for (int i = end; i != -1; i = nodes_[i].parent) out.cells[--steps] = cell_at(i);
    out.cost = nodes_[end].g;
    return out;
}

NavGrid::PathResult NavGrid::find_path(vec3i start, vec3i goal, bool allow_partial) const {
    if (!contains(start) || !contains(goal)) return {};
    return search(index(start), index(goal), octile(start.x - goal.x, start.y - goal.y), allow_partial);
}

const NavGrid::PathResult& NavGrid::find_path_kept(vec3i start, vec3i goal, bool allow_partial) const {
    static const PathResult none;
    if (!contains(start) || !contains(goal)) return none;
    if (kept_version_ != cells_version_ || kept_.size() >= kept_limit) {
        kept_.clear();
        kept_version_ = cells_version_;
    }
    const int s = index(start), t = index(goal);
    const uint64_t key = (static_cast<uint64_t>(s) << 33) | (static_cast<uint64_t>(t) << 1) | (allow_partial ? 1 : 0);
    auto [it, added] = kept_.try_emplace(key);
    if (added) it->second = search(s, t, octile(start.x - goal.x, start.y - goal.y), allow_partial);
    return it->second;
}

// The search's state stays in locals: the open list's buckets and counts are the grid's, but
// nothing the loop touches is written through `this` between two steps.
NavGrid::PathResult NavGrid::search(int s, int t, int start_h, bool allow_partial) const {
    begin_search();
    Node* const nodes = nodes_.data();
    const uint8_t* const moves = moves_.data();
    const uint32_t stamp = stamp_;
    const int w = width(), tx = t % w, ty = t / w;
    nodes[s] = {stamp, 0, -1, -1};
    int f = start_h;  // no queued f cost is lower
    size_t open = 1;
    bucket(f).push_back({s, 0});
    int best = s, best_h = start_h;  // the expanded cell nearest the goal, for a partial path
    while (open > 0) {
        std::vector<OpenEntry>* b = &bucket(f);
        while (b->empty()) b = &bucket(++f);
        const OpenEntry e = b->back();
        b->pop_back();
        --open;
        const int cur = e.idx, g = e.g;
        if (g != nodes[cur].g) continue;  // queued before a cheaper way to it was found
        if (cur == t) {
            PathResult out = trace(t);
            out.reached = true;
            return out;
        }
        const int h = f - g;
        if (h < best_h || (h == best_h && g < nodes[best].g)) best = cur, best_h = h;
        // Queue every neighbour that this reaches cheaper than before. A cell already expanded has
        // its cheapest cost, so this also keeps expanded cells closed.
        const int dx = cur % w - tx, dy = cur / w - ty;
        unsigned m = moves[cur];
        if (const int came = nodes[cur].step; came >= 0) m &= ~dominated_steps.mask[came][moves[nodes[cur].parent]];
        for (; m != 0; m &= m - 1) {
            const int k = std::countr_zero(m), next = cur + step_offset_[k], ng = g + step_cost[k];
            Node& n = nodes[next];
            if (n.stamp == stamp && ng >= n.g) continue;
            n = {stamp, ng, cur, k};
            bucket(ng + octile(dx + step_x[k], dy + step_y[k])).push_back({next, ng});
            ++open;
        }
    }
    return allow_partial ? trace(best) : PathResult{};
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

void NavGrid::count_blocked() const {
    if (sums_version_ == cells_version_) return;
    const int w = width(), h = height(), row = w + 1;
    blocked_sums_.assign(static_cast<size_t>(row) * static_cast<size_t>(h + 1), 0);
    for (int y = 0; y < h; ++y) {
        int run = 0;  // blocked cells of this row up to x
        for (int x = 0; x < w; ++x) {
            run += blocked_[static_cast<size_t>(y * w + x)];
            blocked_sums_[static_cast<size_t>((y + 1) * row + x + 1)] =
                blocked_sums_[static_cast<size_t>(y * row + x + 1)] + run;
        }
    }
    sums_version_ = cells_version_;
}

inline bool NavGrid::all_free(vec3i a, vec3i b) const {
    const int x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (x0 < 0 || y0 < 0 || x1 >= width() || y1 >= height()) return false;
    const size_t row = static_cast<size_t>(width()) + 1;
    const size_t lo_x = static_cast<size_t>(x0), hi_x = static_cast<size_t>(x1) + 1;
    const size_t lo_y = static_cast<size_t>(y0) * row, hi_y = (static_cast<size_t>(y1) + 1) * row;
    const int* s = blocked_sums_.data();
    return s[hi_y + hi_x] - s[lo_y + hi_x] - s[hi_y + lo_x] + s[lo_y + lo_x] == 0;
}

bool NavGrid::line_walkable(vec2 a, vec2 b, float radius) const {
    vec2 d = b - a;
    float len = d.length();
    vec2 side = len > 1e-5f ? vec2{-d.y / len, d.x / len} * radius : vec2{};
    float step = settings_.cell_size * 0.1f;
    int samples = std::max(1, static_cast<int>(std::ceil(len / step)));
    const vec2 lines[3] = {a + side * 0.0f, a + side * 1.0f, a + side * -1.0f};
    // cell_of, inline: the straightening of a path asks this thousands of times.
    const float cs = settings_.cell_size;
    const vec2 origin = settings_.origin;
    auto cell = [&](int line, int i) {
        vec2 p = lines[line] + d * (static_cast<float>(i) / samples);
        vec2 q{p.x - origin.x, p.y - origin.y};
        if (cs != 1) q = {q.x / cs, q.y / cs};
        return vec3i{cell_coord(q.x), cell_coord(q.y), 0};
    };
    count_blocked();
    // The ways asked one after another (to the waypoints of one path, from one place) are mostly
    // stopped by the same cell: the samples nearest it are tried first.
    if (contains(stopped_at_) && !walkable(stopped_at_)) {
        const vec2 to = center_of(stopped_at_) - a;
        const float t = (to.x * d.x + to.y * d.y) / d.length_squared();
        if (t >= 0 && t <= 1) {  // never for a way of no length (t is not a number)
            const int i = std::min(samples, static_cast<int>(t * static_cast<float>(samples) + 0.5f));
            for (int line = 0; line < 3; ++line)
                if (const vec3i c = cell(line, i); !walkable(c)) return false;
        }
    }
    // The samples in any order give the same answer. Along a line each coordinate of the samples
    // only rises or only falls with i (every step of the sum is a rounded operation, and rounding
    // keeps order), so the samples between two tried ones lie in the rectangle of cells that theirs
    // span: when that is all free, they need no try. The ends first, then every stride-th sample
    // (their cells kept per line), then the samples between them where their cells are not all free.
    const int coarse = (samples + stride_ - 1) / stride_ + 1;  // 0, stride, 2 stride, ..., samples
    const size_t per_line = static_cast<size_t>(coarse);
    if (sample_cells_.size() < 3 * per_line) sample_cells_.resize(3 * per_line);
    vec3i lo = cell(0, 0), hi = lo;  // the cells that all three lines' ends span
    for (int line = 0; line < 3; ++line)
        for (const int end : {samples, 0}) {
            const vec3i c = cell(line, end);
            if (!walkable(c)) return stopped_by(c);
            sample_cells_[static_cast<size_t>(line) * per_line + (end ? per_line - 1 : 0)] = c;
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), 0};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), 0};
        }
    if (all_free(lo, hi)) return true;  // every sample lies among them
    for (int line = 0; line < 3; ++line)
        for (int k = 1; k + 1 < coarse; ++k) {
            const vec3i c = cell(line, k * stride_);
            if (!walkable(c)) return stopped_by(c);
            sample_cells_[static_cast<size_t>(line) * per_line + static_cast<size_t>(k)] = c;
        }
    // Between two tried samples whose cells do not span free cells only, the middle one is tried
    // and each half looked at alike.
    struct Span {
        int i0, i1;
        vec3i c0, c1;
    };
    Span open[std::bit_width(static_cast<unsigned>(stride_)) + 1];  // each halving leaves one half waiting
    for (int line = 0; line < 3; ++line) {
        const vec3i* tried = sample_cells_.data() + static_cast<size_t>(line) * per_line;
        for (int k = 0; k + 1 < coarse; ++k) {
            int n = 0;
            open[n++] = {k * stride_, std::min((k + 1) * stride_, samples), tried[k], tried[k + 1]};
            while (n > 0) {
                const Span s = open[--n];
                if (s.i1 - s.i0 < 2 || all_free(s.c0, s.c1)) continue;
                const int m = s.i0 + (s.i1 - s.i0) / 2;
                const vec3i c = cell(line, m);
                if (!walkable(c)) return stopped_by(c);
                open[n++] = {m, s.i1, c, s.c1};
                open[n++] = {s.i0, m, s.c0, c};
            }
        }
    }
    return true;
}

bool NavGrid::line_walkable_kept(vec2 a, vec2 b, float radius) const {
    const uint32_t key[5] = {std::bit_cast<uint32_t>(a.x), std::bit_cast<uint32_t>(a.y), std::bit_cast<uint32_t>(b.x),
                             std::bit_cast<uint32_t>(b.y), std::bit_cast<uint32_t>(radius)};
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint32_t k : key) h = (h ^ k) * 0xFF51AFD7ED558CCDull;
    if (kept_lines_.empty()) kept_lines_.resize(kept_line_slots);
    KeptLine& slot = kept_lines_[(h >> 40) & (kept_line_slots - 1)];
    if (slot.version == cells_version_ && std::equal(std::begin(key), std::end(key), slot.key)) return slot.walkable;
    const bool walkable = line_walkable(a, b, radius);
    std::copy(std::begin(key), std::end(key), slot.key);
    slot.version = cells_version_;
    slot.walkable = walkable;
    return walkable;
}

// ---- navigation service ------------------------------------------------------------------------

Navigation::Navigation(World& world) : world_(world) {}
Navigation::~Navigation() = default;

void Navigation::configure(const NavGridSettings& settings) {
    grid_ = NavGrid(settings);
    scanned_at_.clear();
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
    x0 = std::max(0, x0);
    x1 = std::min(grid_.width() - 1, x1);
    if (x1 < x0) return;
    const uint64_t revision = physics.shapes_revision(s.obstacle_mask);
    const size_t cells = static_cast<size_t>(grid_.width()) * static_cast<size_t>(grid_.height());
    if (scanned_at_.size() != cells || grid_.cells_version() != scanned_version_)
        scanned_at_.assign(cells, never_scanned);
    // A row at a time, of the cells not scanned at this revision: nothing moves while the grid is
    // scanned.
    std::vector<vec2> centers;
    std::vector<int> columns;
    centers.reserve(static_cast<size_t>(x1 - x0 + 1));
    columns.reserve(centers.capacity());
    std::unique_ptr<bool[]> blocked(new bool[centers.capacity()]);
    for (int y = std::max(0, y0); y <= std::min(grid_.height() - 1, y1); ++y) {
        uint64_t* row = scanned_at_.data() + static_cast<size_t>(y) * static_cast<size_t>(grid_.width());
        centers.clear();
        columns.clear();
        for (int x = x0; x <= x1; ++x)
            if (row[x] != revision) {
                centers.push_back(grid_.center_of({x, y, 0}));
                columns.push_back(x);
            }
        if (centers.empty()) continue;
        physics.overlap_boxes(centers, {half, half}, {blocked.get(), centers.size()}, s.obstacle_mask,
                              s.triggers_block);
        for (size_t i = 0; i < columns.size(); ++i) {
            grid_.set_walkable({columns[i], y, 0}, !blocked[i]);
            row[columns[i]] = revision;
        }
        cells_scanned_ += columns.size();
    }
    scanned_version_ = grid_.cells_version();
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
    const NavGrid::PathResult& r = grid_.find_path_kept(start, goal, true);
    std::vector<vec2> out;
    out.reserve(r.cells.size());
    for (vec3i c : r.cells) out.push_back(grid_.center_of(c));
    if (!out.empty() && r.reached && goal == raw_goal) out.back() = to;
    // A target standing on a blocked cell (a house) is pressed on to from the cell next to it, so
    // that a walker sent there can touch it; solid bodies stop at its shape.
    else if (!out.empty() && r.reached && distance(out.back(), to) <= 1.5f * grid_.settings().cell_size)
        out.push_back(to);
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
