#pragma once
#include <initializer_list>
#include <numbers>

namespace synth {

// One turn of a phase, in radians.
inline constexpr double two_pi = 2.0 * std::numbers::pi;

// One phase accumulator with a few wave shapes. Each call advances the phase by one sample at the
// given frequency, so a sweep is just a changing argument. Saw and pulse are band-limited (PolyBLEP)
// to keep high notes free of aliasing hiss.
class Oscillator {
public:
    explicit Oscillator(double phase = 0.0) : phase_(phase) {}

    double sine(double hz);
    double saw(double hz);
    double pulse(double hz, double width = 0.5);
    double triangle(double hz);
    // Sum of harmonics: weights[k] is the level of harmonic k + 1.
    double harmonics(double hz, std::initializer_list<double> weights);

private:
    double advance(double hz);  // returns the phase of this sample

    double phase_;
    double dt_ = 0.0;
};

double midi_hz(double note);

}  // namespace synth
