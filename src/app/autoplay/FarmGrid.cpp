/*
 * Turns the fence tilemap, the trees and the things in sight into a grid of cells and answers
 * walking questions on it: the cost to reach other cells, a path, and whether a straight line is
 * free to walk or see along. reset sizes the grid and has to come first, as update does nothing
 * while the width is zero. update then rebuilds the blocked cells and step costs, which the shared
 * search behind distances and path reads. measure_openness counts room over the same blocked
 * cells, but less often.
 */
#include "app/autoplay/FarmGrid.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <queue>

#include "app/autoplay/Perception.hpp"
#include "engine/tile_map.hpp"

namespace app {
namespace {

// Order matters: the four straight steps come first, so search takes k >= 4 as diagonal and
// measure_openness uses just the first four.
constexpr int kDx[8] = {1, -1, 0, 0, 1, 1, -1, -1};
constexpr int kDy[8] = {0, 0, 1, -1, 1, -1, 1, -1};
constexpr float kDiagonal = 1.41421356f;
constexpr float kPooBlock = 0.8f;  // a farmer passing a poo closer than this steps on it
constexpr float kPooShy = 1.4f;    // and keeps clear of it up to this distance when he can
constexpr float kPooCost = 6;

}  // namespace

FarmGrid::Cell FarmGrid::cell_of(engine::vec2 p) {
    // floor, not a plain cast, sends -0.5 to cell -1 instead of into cell 0.
    return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)), 0};
}

void FarmGrid::reset(const engine::TileMap& fences) {
    const engine::BoundsInt& b = fences.cell_bounds();
    // Cells count from 0 whatever the lower bound of the map, so fence tiles at negative
    // coordinates are left out.
    w_ = std::max(0, b.x_max());
    h_ = std::max(0, b.y_max());
    fence_.assign(static_cast<size_t>(w_ * h_), 0);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) fence_[static_cast<size_t>(index({x, y, 0}))] = fences.has_tile({x, y, 0});
    tree_.assign(fence_.size(), 0);
    blocked_ = fence_;
    cost_.assign(fence_.size(), 1);
}

void FarmGrid::update(const Sight& sight, const engine::TileMap* trees) {
    if (w_ == 0) return;
    // Starting afresh from the fences lets a felled tree or a vanished poo free its cell again.
    for (int i = 0; i < w_ * h_; ++i) {
        const Cell c = cell_at(i);
        tree_[static_cast<size_t>(i)] = trees && trees->has_tile(c);
        blocked_[static_cast<size_t>(i)] = fence_[static_cast<size_t>(i)] || tree_[static_cast<size_t>(i)];
        cost_[static_cast<size_t>(i)] = 1;
    }
    auto block = [this](engine::vec2 p) {
        if (Cell c = cell_of(p); inside(c)) blocked_[static_cast<size_t>(index(c))] = 1;
    };
    for (const SeenHouse& h : sight.houses) block(h.pos);
    block(sight.goal);
    for (engine::vec2 p : sight.poo) {
        const Cell c = cell_of(p);
        for (int y = c.y - 2; y <= c.y + 2; ++y)
            for (int x = c.x - 2; x <= c.x + 2; ++x) {
                const Cell n{x, y, 0};
                if (!inside(n)) continue;
                const float d = distance(centre(n), p);
                // For a poo in the middle of a cell, that cell is blocked, the four beside it (1.0
                // away) cost 1 + 6 = 7, and the diagonal ones (1.41 away) stay at 1. Costs of
                // neighbouring poos add up.
                if (d < kPooBlock) blocked_[static_cast<size_t>(index(n))] = 1;
                else if (d < kPooShy) cost_[static_cast<size_t>(index(n))] += kPooCost;
            }
    }
}

void FarmGrid::search(engine::vec2 from, const std::function<float(Cell)>& extra, std::vector<float>& dist,
                      std::vector<int>* parent) const {
    dist.assign(static_cast<size_t>(w_ * h_), unreachable);
    if (parent) parent->assign(dist.size(), -1);
    const Cell start = cell_of(from);
    // The start cell may itself be blocked, since only neighbours are tested: distances from the
    // goal, which update blocks, still spread outwards.
    if (!inside(start)) return;
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    dist[static_cast<size_t>(index(start))] = 0;
    open.push({0, index(start)});
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        // A cell is pushed again when a cheaper way turns up, so its older, dearer entries are
        // skipped here.
        if (d > dist[static_cast<size_t>(i)]) continue;
        const Cell c = cell_at(i);
        for (int k = 0; k < 8; ++k) {
            const Cell n{c.x + kDx[k], c.y + kDy[k], 0};
            if (blocked(n)) continue;
            // A diagonal step needs both cells beside it free: no corner is cut.
            if (k >= 4 && (blocked({c.x + kDx[k], c.y, 0}) || blocked({c.x, c.y + kDy[k], 0}))) continue;
            float step = (k >= 4 ? kDiagonal : 1.0f) * cost_[static_cast<size_t>(index(n))];
            if (extra) step += extra(n);
            // This is how `extra` closes a cell: it returns unreachable. Other values must not be
            // negative, or costs could keep falling round a loop.
            if (!(step < unreachable)) continue;
            const float nd = d + step;
            const int ni = index(n);
            if (nd < dist[static_cast<size_t>(ni)]) {
                dist[static_cast<size_t>(ni)] = nd;
                if (parent) (*parent)[static_cast<size_t>(ni)] = i;
                open.push({nd, ni});
            }
        }
    }
}

std::vector<float> FarmGrid::distances(engine::vec2 from, const std::function<float(Cell)>& extra) const {
    std::vector<float> dist;
    search(from, extra, dist, nullptr);
    return dist;
}

std::vector<engine::vec2> FarmGrid::path(engine::vec2 from, Cell to, const std::function<float(Cell)>& extra) const {
    std::vector<float> dist;
    std::vector<int> parent;
    search(from, extra, dist, &parent);
    // An empty result means no way, but it also comes back when the farmer already stands in the
    // target cell.
    if (!inside(to) || !(dist[static_cast<size_t>(index(to))] < unreachable)) return {};
    std::vector<engine::vec2> way;
    for (int i = index(to); i >= 0; i = parent[static_cast<size_t>(i)]) way.push_back(centre(cell_at(i)));
    std::reverse(way.begin(), way.end());
    if (!way.empty()) way.erase(way.begin());  // the start cell: the farmer stands in it
    return way;
}

bool FarmGrid::clear_line(engine::vec2 a, engine::vec2 b, float radius) const {
    const float len = distance(a, b);
    // At least one step avoids dividing by zero when both points coincide. A length of 0.25 gives
    // 3 steps, so 4 points are tested, each by the corners of a square around it.
    const int steps = std::max(1, static_cast<int>(std::ceil(len / 0.1f)));
    for (int s = 0; s <= steps; ++s) {
        const engine::vec2 p = a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps));
        for (engine::vec2 o : {engine::vec2{radius, radius}, engine::vec2{-radius, radius},
                               engine::vec2{radius, -radius}, engine::vec2{-radius, -radius}})
            if (blocked(cell_of(p + o))) return false;
    }
    return true;
}

bool FarmGrid::clear_sight(engine::vec2 a, engine::vec2 b) const {
    const float len = distance(a, b);
    const int steps = std::max(1, static_cast<int>(std::ceil(len / 0.25f)));
    // Both ends are skipped, and only fences and trees hide the view, not houses or poo.
    for (int s = 1; s < steps; ++s) {
        const Cell c = cell_of(a + (b - a) * (static_cast<float>(s) / static_cast<float>(steps)));
        if (fence(c) || tree(c)) return false;
    }
    return true;
}

}  // namespace app

namespace app {

void FarmGrid::measure_openness(double now) {
    if (now - opened_at_ < 1.0 && !open_.empty()) return;
    opened_at_ = now;
    constexpr int kWalk = 10;
    open_.assign(blocked_.size(), 0);
    // Stamping cells with the start's index saves clearing the array between starts.
    std::vector<int> seen(blocked_.size(), -1);
    std::vector<std::pair<int, int>> queue;
    for (int i = 0; i < w_ * h_; ++i) {
        if (blocked_[static_cast<size_t>(i)]) continue;
        queue.clear();
        queue.push_back({i, 0});
        seen[static_cast<size_t>(i)] = i;
        // The queue is never popped, so its final size is the number of cells within ten straight
        // steps, the start included.
        for (size_t q = 0; q < queue.size(); ++q) {
            auto [j, d] = queue[q];
            if (d == kWalk) continue;
            const Cell c = cell_at(j);
            for (int k = 0; k < 4; ++k) {
                const Cell n{c.x + kDx[k], c.y + kDy[k], 0};
                if (blocked(n) || seen[static_cast<size_t>(index(n))] == i) continue;
                seen[static_cast<size_t>(index(n))] = i;
                queue.push_back({index(n), d + 1});
            }
        }
        open_[static_cast<size_t>(i)] = static_cast<int>(queue.size());
    }
}

}  // namespace app
