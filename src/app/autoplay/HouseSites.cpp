/*
 * Scores every cell of the farm by how exposed a house there would be. survey() first spreads the
 * wolves' expected traffic over the grid and then derives each cell's exposure from the traffic
 * around it. Both tables are indexed by the grid's own cell index, so they hold only for the grid
 * size they were surveyed with.
 */
#include "app/autoplay/HouseSites.hpp"

#include <algorithm>
#include <cmath>

#include "app/autoplay/FarmGrid.hpp"
#include "app/autoplay/Perception.hpp"

namespace app {
namespace {
constexpr int kSight = 4;           // the wolves' view toward the top of the map, in cells
constexpr float kTouch = 3.0f;      // a way right beside a house: the wolf's body brushes it
constexpr float kBirdRange = 5.5f;  // birds report houses this near a wolves' place (and a hair)
constexpr float kBirdWeight = 2.0f;
}  // namespace

void HouseSites::count_ways(const FarmGrid& grid, const std::vector<engine::vec2>& spots) {
    traffic_.assign(static_cast<size_t>(grid.width() * grid.height()), 0);
    // One place makes no way, and the share below would divide by zero; the traffic then stays
    // zero, idling included.
    if (spots.size() < 2) return;
    // Each ordered pair weighs the same: 4 places give 12 ways of 1/12, so a cell on 3 of them
    // gets 0.25.
    const float share = 1.0f / static_cast<float>(spots.size() * (spots.size() - 1));
    for (size_t a = 0; a < spots.size(); ++a)
        for (size_t b = 0; b < spots.size(); ++b) {
            if (a == b) continue;
            for (engine::vec2 p : grid.path(spots[a], FarmGrid::cell_of(spots[b])))
                traffic_[static_cast<size_t>(grid.index(FarmGrid::cell_of(p)))] += share;
        }
    // A wolf idles at its places too.
    for (engine::vec2 s : spots) {
        const FarmGrid::Cell c = FarmGrid::cell_of(s);
        if (grid.inside(c)) traffic_[static_cast<size_t>(grid.index(c))] += 0.3f;
    }
}

float HouseSites::traffic(const FarmGrid& grid, engine::vec3i c) const {
    if (!grid.inside(c) || traffic_.empty()) return 0;
    return traffic_[static_cast<size_t>(grid.index(c))];
}

float HouseSites::look_at(const FarmGrid& grid, engine::vec3i c, const Sight& sight) const {
    float e = 0;
    // The site's own cell and its eight neighbours count threefold, so traffic of more than 0.2
    // among them already passes the planner's limit of 0.6.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) e += kTouch * traffic(grid, {c.x + dx, c.y + dy, 0});
    const engine::vec2 site = FarmGrid::centre(c);
    // Scans a triangle below the site that widens by a cell on each side per row, since a wolf
    // there looks up at it. The distance test rounds it off: 2 across and 4 down (4.47) counts, 3
    // across and 4 down (5) does not.
    for (int dy = 1; dy <= kSight; ++dy)
        for (int dx = -dy; dx <= dy; ++dx) {
            const engine::vec3i w{c.x + dx, c.y - dy, 0};
            const float t = traffic(grid, w);
            if (t <= 0 || distance(FarmGrid::centre(w), site) > kSight + 0.5f) continue;
            if (grid.clear_sight(FarmGrid::centre(w), site)) e += t;
        }
    // The number of birds does not matter, only that there are some; a single place in range adds
    // 2.
    if (sight.birds > 0)
        for (engine::vec2 s : sight.spots)
            if (distance(s, site) < kBirdRange) e += kBirdWeight;
    return e;
}

void HouseSites::survey(const FarmGrid& grid, const Sight& sight) {
    // Comes first, as the exposure table takes its size and its values from the traffic.
    count_ways(grid, sight.spots);
    exposure_.assign(traffic_.size(), 0);
    for (int i = 0; i < grid.width() * grid.height(); ++i)
        exposure_[static_cast<size_t>(i)] = look_at(grid, grid.cell_at(i), sight);
}

float HouseSites::exposure(const FarmGrid& grid, engine::vec3i c) const {
    // Unknown reads as worst here, so that no house is planned on it, whereas traffic() answers 0
    // in the same case.
    if (!grid.inside(c) || exposure_.empty()) return 1e6f;
    return exposure_[static_cast<size_t>(grid.index(c))];
}

}  // namespace app
