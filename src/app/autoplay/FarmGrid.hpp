#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math.hpp"

namespace engine {
class TileMap;
}

namespace app {

struct Sight;

// The bot's picture of the farm: a grid of one-unit cells, blocked where fences, trees and houses
// stand (the farmer bumps into all three, and the wolves' paths go round them), with path costs that
// grow near poo. Searches go in eight directions and never cut a blocked corner, as the wolves'
// own paths do.
class FarmGrid {
public:
    using Cell = engine::vec3i;
    static constexpr float unreachable = 1e9f;

    // Lays the grid over the map from its tile layers (called when a stage begins).
    void reset(const engine::TileMap& fences);
    // Reads the trees, houses, goal door and poo as they stand now.
    void update(const Sight& sight, const engine::TileMap* trees);

    int width() const { return w_; }
    int height() const { return h_; }
    bool inside(Cell c) const { return c.x >= 0 && c.y >= 0 && c.x < w_ && c.y < h_; }
    bool blocked(Cell c) const { return !inside(c) || blocked_[index(c)] != 0; }
    bool tree(Cell c) const { return inside(c) && tree_[index(c)] != 0; }
    bool fence(Cell c) const { return inside(c) && fence_[index(c)] != 0; }
    // Extra cost of walking through the cell (1 = none).
    float cost(Cell c) const { return inside(c) ? cost_[index(c)] : unreachable; }
    // How open the ground around a cell is: the free cells within a walk of ten (about 220 in the
    // open, few in a pocket or a corridor). Measured at most once a second.
    int openness(Cell c) const { return inside(c) && !open_.empty() ? open_[index(c)] : 0; }
    void measure_openness(double now);
    static Cell cell_of(engine::vec2 p);
    static engine::vec2 centre(Cell c) { return {c.x + 0.5f, c.y + 0.5f}; }

    // Path lengths in world units from a start point over free cells; `extra` adds a cost per
    // cell entered (a cell with an infinite extra is never entered).
    std::vector<float> distances(engine::vec2 from, const std::function<float(Cell)>& extra = {}) const;
    // The way from `from` to cell `to` (cell centres, `to` last) under the same costs; empty when
    // it cannot be reached.
    std::vector<engine::vec2> path(engine::vec2 from, Cell to, const std::function<float(Cell)>& extra = {}) const;
    // True when a body of this radius goes straight from a to b without touching a blocked cell.
    bool clear_line(engine::vec2 a, engine::vec2 b, float radius) const;
    // True when nothing that blocks the sight (fences, trees) lies between a and b.
    bool clear_sight(engine::vec2 a, engine::vec2 b) const;
    int index(Cell c) const { return c.y * w_ + c.x; }
    Cell cell_at(int i) const { return {i % w_, i / w_, 0}; }

private:
    void search(engine::vec2 from, const std::function<float(Cell)>& extra, std::vector<float>& dist,
                std::vector<int>* parent) const;

    int w_ = 0, h_ = 0;
    std::vector<uint8_t> fence_, tree_, blocked_;
    std::vector<float> cost_;
    std::vector<int> open_;
    double opened_at_ = -10;
};

}  // namespace app
