#pragma once
#include <cstdint>

namespace engine {

// The clocks of the world. Game time runs at the time scale; real time does not.
struct Time {
    static constexpr double physics_step = 0.02;  // seconds of game time per physics step

    double game_time = 0;    // sum of scaled frame times
    double real_time = 0;    // sum of unscaled frame times
    double frame_delta = 0;  // scaled time of this frame
    double real_delta = 0;   // unscaled time of this frame
    double time_scale = 1;
    double accumulator = 0;  // game time not yet consumed by physics steps
    uint64_t frame = 0;      // number of the frame being run, from 1
    uint64_t physics_steps = 0;
    bool in_physics_step = false;

    // The delta a hook should use: the physics step inside physics hooks, the frame time elsewhere.
    double delta() const { return in_physics_step ? physics_step : frame_delta; }
};

}  // namespace engine
