#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class World;
class PathAgent;

// An axis-aligned box: centre and half extents, in world units.
struct Bounds {
    vec3 center;
    vec3 extents;
    vec3 min() const { return center - extents; }
    vec3 max() const { return center + extents; }
};

// Where the walkability grid lies and what blocks it.
struct NavGridSettings {
    vec2 origin;    // lower-left corner of cell (0, 0)
    int width = 0;  // in cells
    int height = 0;
    float cell_size = 1;
    uint32_t obstacle_mask = 0;   // layers whose shapes block cells
    bool triggers_block = false;  // trigger areas are walked through, unless told otherwise
    // A shape blocks a cell when it reaches into the cell shrunk by this fraction of a cell on
    // every side, so that a tile's box does not block its neighbours.
    float probe_margin = 0.05f;
};

// A grid of walkable and blocked cells with an A* search over it: 8 directions, straight steps
// cost 10 and diagonal ones 14, and a diagonal step needs both cells beside it free (no cutting
// a corner). The open list is a ring of buckets by f cost (costs are whole numbers and f rises by
// little per step); a cell whose cost drops is queued again and its older entry skipped.
class NavGrid {
public:
    static constexpr int straight_cost = 10;
    static constexpr int diagonal_cost = 14;

    struct PathResult {
        std::vector<vec3i> cells;  // start first, goal (or the closest cell reached) last
        int cost = 0;
        bool reached = false;  // false when the cells end at the closest reachable cell
    };

    NavGrid() = default;
    explicit NavGrid(const NavGridSettings& s);

    const NavGridSettings& settings() const { return settings_; }
    int width() const { return settings_.width; }
    int height() const { return settings_.height; }
    bool contains(vec3i c) const { return c.x >= 0 && c.y >= 0 && c.x < width() && c.y < height(); }
    bool walkable(vec3i c) const { return contains(c) && !blocked_[index(c)]; }
    // Inline: a scan of the map sets every cell, and few of them change.
    void set_walkable(vec3i c, bool on) {
        if (contains(c) && (blocked_[index(c)] != 0) == on) change_walkable(c, on);
    }

    vec3i cell_of(vec2 world) const;  // may lie outside the grid
    vec3i clamp(vec3i c) const;
    vec2 center_of(vec3i c) const;
    vec2 cell_min(vec3i c) const;

    // The cheapest path from start to goal. The start cell is left even when it is blocked; a
    // blocked goal is never entered. With allow_partial, an unreachable goal gives the path to the
    // reachable cell nearest to it; otherwise no cells.
    PathResult find_path(vec3i start, vec3i goal, bool allow_partial = false) const;
    // The same answer, kept: a search depends on nothing but the cells, its ends and allow_partial,
    // so a walker asking again from the same cell before any cell changed gets the kept path.
    const PathResult& find_path_kept(vec3i start, vec3i goal, bool allow_partial = false) const;
    // Counts the changes of any cell's walkability (kept paths are of the cells at one count).
    uint64_t cells_version() const { return cells_version_; }
    // The walkable cell nearest to c within max_radius cells (c itself when walkable); c when none.
    vec3i nearest_walkable(vec3i c, int max_radius) const;
    // True when a body of this radius can go straight from a to b over walkable cells only.
    bool line_walkable(vec2 a, vec2 b, float radius) const;
    // The same answer, kept for the same three numbers' bits until a cell changes: walkers going to
    // one place straighten along the same cell centres again and again.
    bool line_walkable_kept(vec2 a, vec2 b, float radius) const;

private:
    int index(vec3i c) const { return c.y * width() + c.x; }
    vec3i cell_at(int i) const { return {i % width(), i / width(), 0}; }
    void change_walkable(vec3i c, bool on);
    void update_moves(vec3i c);

    // Search state of a cell, valid only when its stamp is the current search's, so nothing needs
    // clearing between searches.
    struct Node {
        uint32_t stamp = 0;
        int g = 0;
        int parent = -1;
        int step = -1;  // the step from the parent; -1 at the start
    };
    // The open list: one bucket of (cell, g) per f cost. A step raises f by at most twice a
    // diagonal step's cost (the step plus the heuristic's change), so the queued f costs lie
    // within a window that the buckets cover as a ring. A bucket is taken newest first: of equal
    // f, the newest cells are mostly the furthest along, so ties are settled toward the goal.
    struct OpenEntry {
        int idx;
        int g;  // the cost when queued; no longer the cell's once a cheaper way is found
    };
    static constexpr int bucket_count = 32;
    static_assert(bucket_count > 2 * diagonal_cost && (bucket_count & (bucket_count - 1)) == 0);
    std::vector<OpenEntry>& bucket(int f) const { return buckets_[f & (bucket_count - 1)]; }
    void begin_search() const;
    PathResult trace(int end) const;
    PathResult search(int s, int t, int start_h, bool allow_partial) const;

    NavGridSettings settings_;
    std::vector<uint8_t> blocked_;
    // Per cell (blocked ones too: a search may start there), bit k set when step k out of it may
    // be taken. Worked out when cells change, so that a search does no bounds or corner checks.
    std::vector<uint8_t> moves_;
    int step_offset_[8] = {};  // index change of each step
    mutable std::vector<Node> nodes_;
    mutable std::vector<OpenEntry> buckets_[bucket_count];
    mutable uint32_t stamp_ = 0;
    // line_walkable's way of skipping samples: the blocked cells counted over every rectangle of
    // cells from (0, 0), kept for the cells at sums_version_, so that a run of cells is known free
    // in four reads.
    void count_blocked() const;
    bool all_free(vec3i a, vec3i b) const;   // every cell of the rectangle with these corners
    mutable std::vector<int> blocked_sums_;  // (width + 1) x (height + 1), row by row
    mutable uint64_t sums_version_ = ~uint64_t{0};
    mutable std::vector<vec3i> sample_cells_;  // the cells of the coarse samples tried, per line
    // The blocked cell that stopped the last way found not walkable.
    bool stopped_by(vec3i c) const {
        stopped_at_ = c;
        return false;
    }
    mutable vec3i stopped_at_{-1, -1, 0};
    static constexpr int stride_ = 16;  // samples between two coarse ones
    // line_walkable_kept's answers, one per slot by the question's bits (a newer one takes the slot).
    struct KeptLine {
        uint32_t key[5];
        uint64_t version = ~uint64_t{0};  // cells_version_ when answered; ~0 empty
        bool walkable = false;
    };
    static constexpr size_t kept_line_slots = 2048;
    mutable std::vector<KeptLine> kept_lines_;
    uint64_t cells_version_ = 0;
    // Answers of find_path_kept at cells_version_, by (start, goal, allow_partial). Dropped whole
    // when a cell changes or when it grows past kept_limit.
    static constexpr size_t kept_limit = 4096;
    mutable std::unordered_map<uint64_t, PathResult> kept_;
    mutable uint64_t kept_version_ = 0;
};

// The navigation graph of the world (a grid over the map whose cells are blocked by the physics
// shapes on obstacle layers) and the path agents that walk on it.
class Navigation {
public:
    explicit Navigation(World& world);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Lays the grid; every cell is scanned at the end of the frame, or at the first path request.
    void configure(const NavGridSettings& settings);
    bool configured() const { return grid_.width() > 0 && grid_.height() > 0; }
    const NavGrid& grid() const { return grid_; }

    // Re-evaluates the cells that the box touches from the shapes there at the end of the frame.
    // Requests queue up; the shapes are read when the refresh is applied.
    void refresh(const Bounds& box);
    void refresh_all();
    size_t pending_refreshes() const { return pending_.size() + (full_scan_pending_ ? 1 : 0); }
    // Applies the queued refreshes (end of frame).
    void apply_refreshes();

    // World points from `from` to `to`: cell centres, the last being `to` itself when its cell is
    // reached. A start on a blocked cell leaves from the nearest free one; an unreachable target
    // gives the way to the closest cell that can be reached. Without a grid: straight to `to`.
    std::vector<vec2> find_path(vec2 from, vec2 to);

    // Moves every shown path agent by one physics step.
    void step_agents(double dt);

    void add_agent(PathAgent& agent);
    void remove_agent(PathAgent& agent);

    // Cells looked at by the refreshes so far (a cell whose shapes did not change since its last
    // look is passed over), so that tests and benchmarks can see the work done.
    uint64_t cells_scanned() const { return cells_scanned_; }

private:
    void scan_cells(int x0, int y0, int x1, int y1);
    void ensure_scanned();

    // Per cell, the physics' shapes revision on the obstacle mask when it was last scanned: a
    // cell scanned at the revision of now would be set as it is. Kept while no cell changed but
    // by a scan (the grid's cells version as the last scan left it).
    static constexpr uint64_t never_scanned = ~uint64_t{0};
    std::vector<uint64_t> scanned_at_;
    uint64_t scanned_version_ = never_scanned;
    uint64_t cells_scanned_ = 0;

    World& world_;
    NavGrid grid_;
    std::vector<Bounds> pending_;
    bool full_scan_pending_ = false;
    std::vector<PathAgent*> agents_;
};

}  // namespace engine
