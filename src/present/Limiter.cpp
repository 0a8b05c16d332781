#include "present/Limiter.hpp"

#include <algorithm>
#include <cmath>

namespace present {

Limiter::Limiter(int rate, float ceiling, double lookahead_seconds, double release_seconds)
    : ceiling_(ceiling),
      look_(std::max<std::size_t>(1, static_cast<std::size_t>(lookahead_seconds * rate))),
      release_(static_cast<float>(1.0 - std::exp(-1.0 / (release_seconds * rate)))),
      delay_(2 * look_, 0.0f),
      need_(look_, 1.0f),
      smooth_(look_, 1.0f),
      smooth_sum_(static_cast<double>(look_)) {}

// Per frame: the gain it needs alone; the least of those over the look-ahead (so the gain is down
// before the peak leaves the delay); a slow way back up; and a moving average over the look-ahead,
// which ramps the gain smoothly and, being an average of values each at or below the need of the
// frame leaving the delay, never lets it out louder than the ceiling.
void Limiter::process(float* samples, std::size_t frames) {
    for (std::size_t f = 0; f < frames; ++f) {
        float* s = samples + 2 * f;
        const float peak = std::max(std::fabs(s[0]), std::fabs(s[1]));
        need_[at_] = peak > ceiling_ ? ceiling_ / peak : 1.0f;
        const float least = *std::min_element(need_.begin(), need_.end());
        envelope_ = least < envelope_ ? least : envelope_ + (least - envelope_) * release_;
        smooth_sum_ += envelope_ - smooth_[at_];
        smooth_[at_] = envelope_;
        const float gain = std::min(1.0f, static_cast<float>(smooth_sum_ / static_cast<double>(look_)));
        deepest_ = std::min(deepest_, gain);

        // The frame leaving the delay entered it look_ - 1 frames ago.
        float* d = delay_.data() + 2 * at_;
        const float in_l = s[0], in_r = s[1];
        const std::size_t out = (at_ + 1) % look_;
        const float* o = delay_.data() + 2 * out;
        const float l = (look_ == 1 ? in_l : o[0]) * gain, r = (look_ == 1 ? in_r : o[1]) * gain;
        d[0] = in_l;
        d[1] = in_r;
        s[0] = std::clamp(l, -ceiling_, ceiling_);
        s[1] = std::clamp(r, -ceiling_, ceiling_);
        at_ = out;
    }
}

}  // namespace present
