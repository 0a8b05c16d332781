#pragma once
#include <cstdint>

namespace synth {

// Small seeded generator (splitmix64). Every clip draws its noise from fixed seeds, so a rebuild
// writes the same bytes.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next_u64();
    double uniform();                      // [0, 1)
    double uniform(double lo, double hi);  // [lo, hi)
    double bipolar() { return uniform(-1.0, 1.0); }

private:
    std::uint64_t state_;
};

}  // namespace synth
