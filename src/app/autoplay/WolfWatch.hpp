#pragma once
#include <vector>

#include "engine/math.hpp"

namespace app {

struct Sight;
class FarmGrid;

// A wolf as the bot follows it from look to look: where it is, where it heads, and what it is after.
struct WatchedWolf {
    int index = 0;
    engine::vec2 pos;
    engine::vec2 vel;  // units a second, from the last looks
    bool chasing = false;
    bool rushing = false;
    bool after_me = false;  // chasing, or sent to the farmer's place and coming
    bool on_screen = false;
};

// Keeps an eye on the wolves and knows how they see: a wolf sees four units ahead of it toward the
// top of the map in a quarter circle, and three units along a fan on the clockwise side of where it
// runs; trees and fences block the view. A farmer seen is chased.
class WolfWatch {
public:
    void reset() { wolves_.clear(); }
    void update(const Sight& sight, double now);
    const std::vector<WatchedWolf>& wolves() const { return wolves_; }

    // True when the wolf could see a farmer at p, from where it is or will be within a second or so,
    // with `margin` units to spare.
    bool could_see(const FarmGrid& grid, const WatchedWolf& w, engine::vec2 p, float margin) const;
    // The number of wolves that could see a farmer at p.
    int seen_by(const FarmGrid& grid, engine::vec2 p, float margin) const;
    // True when some wolf hunts the farmer or comes to his place.
    bool hunted() const;
    // The distance from p to the nearest wolf (a large number when none is known).
    float nearest(engine::vec2 p) const;

private:
    static bool sees_from(const FarmGrid& grid, engine::vec2 eye, engine::vec2 heading, engine::vec2 p, float margin);

    struct Memory {
        int index;
        engine::vec2 pos;
        engine::vec2 vel;
        double at;
    };
    std::vector<WatchedWolf> wolves_;
    std::vector<Memory> memory_;
    engine::vec2 farmer_;
};

}  // namespace app
