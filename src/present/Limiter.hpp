#pragma once
#include <cstddef>
#include <vector>

namespace present {

// A look-ahead peak limiter for interleaved stereo: the output never goes past `ceiling`, and
// below it the sound passes untouched, only delayed by the look-ahead. The gain falls over the
// look-ahead before a loud peak arrives (no click), and comes back over `release` seconds.
class Limiter {
public:
    Limiter(int rate, float ceiling, double lookahead_seconds = 0.0015, double release_seconds = 0.08);

    // Limits `frames` stereo frames in place.
    void process(float* samples, std::size_t frames);

    std::size_t latency() const { return look_; }
    // The lowest gain applied so far (1 when it never had to act).
    float deepest_gain() const { return deepest_; }

private:
    float ceiling_;
    std::size_t look_;
    float release_;
    // Rings of `look_` frames: the delayed input, the gain each frame needs, the smoothed gains.
    std::vector<float> delay_, need_, smooth_;
    std::size_t at_ = 0;
    float envelope_ = 1;
    double smooth_sum_;
    float deepest_ = 1;
};

}  // namespace present
