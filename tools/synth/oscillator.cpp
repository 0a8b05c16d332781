#include "oscillator.hpp"

#include <cmath>

#include "track.hpp"

namespace synth {
namespace {

// Correction around a step of a naive wave at phase t (0..1) for a phase increment dt.
double blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

double midi_hz(double note) { return 440.0 * std::exp2((note - 69.0) / 12.0); }

double Oscillator::advance(double hz) {
    const double p = phase_;
    dt_ = std::fabs(hz) / Track::rate;
    if (dt_ > 0.5) dt_ = 0.5;
    phase_ += hz / Track::rate;
    phase_ -= std::floor(phase_);
    return p;
}

double Oscillator::sine(double hz) { return std::sin(two_pi * advance(hz)); }

double Oscillator::saw(double hz) {
    const double p = advance(hz);
    return 2.0 * p - 1.0 - blep(p, dt_);
}

double Oscillator::pulse(double hz, double width) {
    const double p = advance(hz);
    double q = p + 1.0 - width;
    q -= std::floor(q);
    const double naive = p < width ? 1.0 : -1.0;
    // Mean-free so that narrow pulses do not carry a DC offset.
    return naive + blep(p, dt_) - blep(q, dt_) - (2.0 * width - 1.0);
}

double Oscillator::triangle(double hz) {
    const double p = advance(hz);
    return 4.0 * std::fabs(p - 0.5) - 1.0;
}

double Oscillator::harmonics(double hz, std::initializer_list<double> weights) {
    const double p = advance(hz);
    double sum = 0.0;
    int k = 1;
    for (double w : weights) {
        if (hz * k < Track::rate * 0.45) sum += w * std::sin(two_pi * k * p);
        ++k;
    }
    return sum;
}

}  // namespace synth
