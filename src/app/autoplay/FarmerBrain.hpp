#pragma once
#include "app/autoplay/Dangers.hpp"
#include "app/autoplay/Errand.hpp"
#include "app/autoplay/Evasion.hpp"
#include "app/autoplay/FarmGrid.hpp"
#include "app/autoplay/Hands.hpp"
#include "app/autoplay/HouseSites.hpp"
#include "app/autoplay/Planner.hpp"
#include "app/autoplay/Walker.hpp"
#include "app/autoplay/WolfWatch.hpp"

namespace engine {
class Events;
class TileMap;
}  // namespace engine

namespace app {

class Finger;
struct Sight;

// The farmer's mind in a stage: it keeps away from the wolves (Evasion), and otherwise earns: the
// Planner chooses a task (bee towers on the places the wolves wander to, houses where they do not
// come, trees, the key at 10000 gold and the door) and the Errand carries it out. Each part keeps
// its own state; they share what the farmer knows (the grid, the wolves, the dangers) and his hands,
// and everything they do goes through the finger: taps on the action bar and the key seller, and
// the joystick.
class FarmerBrain {
public:
    FarmerBrain(Finger& finger, engine::Events& events) : hands_(finger, events) {}

    void begin(const Sight& sight, const engine::TileMap& fences);
    // One look, one decision; `now` is the real time of the run.
    void think(const Sight& sight, const engine::TileMap* trees, double now);
    const StageLog& log() const { return hands_.log(); }

private:
    void work(const Sight& s, double now);
    void trace(const Sight& s, double now);

    Hands hands_;
    FarmGrid grid_;
    HouseSites sites_;
    WolfWatch watch_;
    Walker walker_;
    Dangers dangers_{grid_, watch_};
    Errand errand_{grid_, dangers_, walker_, hands_};
    Planner planner_{grid_, sites_, watch_, dangers_};
    Evasion evasion_{grid_, watch_, dangers_, walker_, hands_, errand_};
    double next_trace_ = 0;
    double next_survey_ = 0;
};

}  // namespace app
