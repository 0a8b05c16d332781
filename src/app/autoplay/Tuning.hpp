#pragma once

namespace app {

// The farmer's measures that more than one part of his mind goes by.
inline constexpr float kViewMargin = 1.0f;   // units kept out of a wolf's view
inline constexpr int kOpenGround = 150;      // openness under which the farmer is in a pocket
inline constexpr float kPocketAlarm = 9;     // a wolf this near sends the farmer out of a pocket
inline constexpr double kRevivalCare = 6.5;  // seconds after a kill the farmer keeps off the open places

}  // namespace app
