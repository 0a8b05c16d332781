/*
 * Runs a two-state filter sample by sample; set changes only the coefficients, so the signal state
 * survives a sweep.
 */
#include "filter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "track.hpp"

namespace synth {

void Svf::set(double cutoff_hz, double q) {
    // The tangent explodes at half the sample rate, so the cutoff stops at 19845 Hz.
    const double fc = std::clamp(cutoff_hz, 10.0, Track::rate * 0.45);
    const double g = std::tan(std::numbers::pi * fc / Track::rate);
    k_ = 1.0 / std::max(q, 0.05);
    a1_ = 1.0 / (1.0 + g * (g + k_));
    a2_ = g * a1_;
    a3_ = g * a2_;
}

Svf::Out Svf::process(double x) {
    const double v3 = x - ic2_;
    const double v1 = a1_ * ic1_ + a2_ * v3;
    const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, x - k_ * v1 - v2, k_ * v1};
}

}  // namespace synth
