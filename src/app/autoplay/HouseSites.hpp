#pragma once
#include <vector>

#include "engine/math.hpp"

namespace app {

class FarmGrid;
struct Sight;

// Where a house is safest. Wolves wander between their places along the shortest ways, kill a house
// they touch, and rush at one they see in the quarter circle ahead of them toward the top of the map
// (four units, blocked by trees and fences). So a good site lies off the wolves' ways and has them
// not below it in the open; on stages with birds it also keeps away from the wolves' places, which
// the birds watch.
class HouseSites {
public:
    // Works out how much the wolves pass by each cell (from their places; the map's trees count as
    // they stand now).
    void survey(const FarmGrid& grid, const Sight& sight);
    bool surveyed() const { return !exposure_.empty(); }
    // How exposed a house in this cell would be: 0 for a site no wolf passes by or looks at.
    float exposure(const FarmGrid& grid, engine::vec3i c) const;
    // How much the wolves walk through this cell.
    float traffic(const FarmGrid& grid, engine::vec3i c) const;

private:
    void count_ways(const FarmGrid& grid, const std::vector<engine::vec2>& spots);
    float look_at(const FarmGrid& grid, engine::vec3i c, const Sight& sight) const;

    std::vector<float> traffic_;
    std::vector<float> exposure_;
};

}  // namespace app
