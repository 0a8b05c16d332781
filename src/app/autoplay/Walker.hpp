#pragma once
#include <vector>

#include "engine/math.hpp"

namespace app {

class FarmGrid;

// Walks the farmer along a way of points: it heads for the furthest point it can reach in a straight
// line, and notices when the farmer makes no headway (pressed against a fence or a house).
class Walker {
public:
    void go(std::vector<engine::vec2> way);
    void stop() { way_.clear(); }
    bool walking() const { return !way_.empty(); }
    engine::vec2 destination() const { return way_.empty() ? engine::vec2{} : way_.back(); }

    // The joystick direction for this frame; zero once the last point is reached.
    engine::vec2 steer(const FarmGrid& grid, engine::vec2 farmer, double now);
    // True when the farmer has hardly moved for a while although he was steered.
    bool stuck() const { return stuck_; }

    static constexpr float reach = 0.12f;  // how near a point counts as reached

private:
    std::vector<engine::vec2> way_;
    size_t next_ = 0;
    engine::vec2 mark_;
    double mark_at_ = -1;
    bool stuck_ = false;
};

}  // namespace app
