#pragma once
#include <initializer_list>

namespace synth {

// Attack-decay-sustain-release. The gate is how long the key is held; the level then falls to
// exactly zero over the release, so a note never ends in a click.
struct Adsr {
    double attack = 0.01;
    double decay = 0.1;
    double sustain = 0.7;
    double release = 0.1;

    double at(double t, double gate) const;
    double length(double gate) const { return gate + release; }
};

// Linear attack, then exponential decay with time constant `decay`.
double perc(double t, double attack, double decay);
// Raised-cosine bump over [0, length]: 0 at both ends, 1 in the middle.
double bump(double t, double length);
// 0 below edge0, 1 above edge1, smooth in between.
double smooth_step(double edge0, double edge1, double x);
// Piecewise-linear curve through (time, value) points, held flat outside them.
double ramp(double t, std::initializer_list<double> times, std::initializer_list<double> values);

}  // namespace synth
