#pragma once

namespace scenes {

// Drawing orders among the world's sprites. Things that stand on the farm (the farmer, wolves,
// towers, houses, ghosts, the goal door) share one order, so that the lower one on the screen is
// drawn in front; what lies on the ground is below them, what floats over heads above.
inline constexpr int kGroundOrder = 3;        // traps, poo
inline constexpr int kGroundEffectOrder = 5;  // the wave ring, the farmer's facing arrow
inline constexpr int kStandingOrder = 10;     // whatever stands on the farm
inline constexpr int kOverheadOrder = 16;     // health bars, marks, indicators
inline constexpr int kEffectOrder = 20;       // bullets in flight, the effects over the houses

}  // namespace scenes
