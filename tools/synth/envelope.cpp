/*
 * Maps a time in seconds to a level or a control value, without keeping any state, so callers can
 * evaluate the curves at any time and in any order.
 */
#include "envelope.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {

double Adsr::at(double t, double gate) const {
    auto held = [this](double u) {
        if (u < 0.0) return 0.0;
        if (u < attack) return u / attack;
        // The factor 5 makes `decay` the time to all but arrive: e^-5, under one percent, of the
        // way to sustain remains.
        return sustain + (1.0 - sustain) * std::exp(-5.0 * (u - attack) / std::max(decay, 1e-4));
    };
    if (t < gate) return held(t);
    const double u = (t - gate) / std::max(release, 1e-4);
    if (u >= 1.0) return 0.0;
    const double fall = 1.0 - u;
    // The release starts from the level reached at the gate, so a note let go halfway through its
    // attack falls from 0.5 without a jump.
    return held(gate) * fall * fall * fall;
}

double perc(double t, double attack, double decay) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

double bump(double t, double length) {
    if (t <= 0.0 || t >= length) return 0.0;
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * t / length);
}

double smooth_step(double edge0, double edge1, double x) {
    // The edges must differ, since their distance is the divisor.
    const double u = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return u * u * (3.0 - 2.0 * u);
}

double ramp(double t, std::initializer_list<double> times, std::initializer_list<double> values) {
    const double* ts = times.begin();
    const double* vs = values.begin();
    const std::size_t n = std::min(times.size(), values.size());
    if (n == 0) return 0.0;
    if (t <= ts[0]) return vs[0];
    for (std::size_t i = 1; i < n; ++i) {
        // Times must ascend. A repeated time makes a step and no division by zero.
        if (t < ts[i]) {
            const double u = (t - ts[i - 1]) / (ts[i] - ts[i - 1]);
            return vs[i - 1] + u * (vs[i] - vs[i - 1]);
        }
    }
    return vs[n - 1];
}

}  // namespace synth
