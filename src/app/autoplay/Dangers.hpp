#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/autoplay/FarmGrid.hpp"
#include "engine/math.hpp"

namespace app {

class WolfWatch;
struct Sight;

// What the wolves threaten this look, cell by cell: a walking cost, how many wolves look at the
// cell (with a wide margin), and whether a wolf that is not after the farmer looks at it. It also
// keeps when the last wolf was killed, since a killed wolf comes back soon after.
class Dangers {
public:
    Dangers(const FarmGrid& grid, const WolfWatch& watch) : grid_(grid), watch_(watch) {}

    // Notes a new kill; then maps this look's dangers.
    void update(const Sight& s, double now);
    float cost(FarmGrid::Cell c) const;
    float at(size_t i) const { return danger_[i]; }
    uint8_t watched(size_t i) const { return watched_[i]; }
    bool calm_view(size_t i) const { return calm_view_[i] != 0; }
    double killed_at() const { return killed_at_; }
    // True when a tower stands on this place of the wolves.
    static bool guarded(const Sight& s, engine::vec2 spot);

private:
    const FarmGrid& grid_;
    const WolfWatch& watch_;
    int kills_ = 0;
    double killed_at_ = -100;  // a killed wolf comes back on one of the wolves' places soon after
    std::vector<float> danger_;
    std::vector<uint8_t> watched_, calm_view_;
};

}  // namespace app
