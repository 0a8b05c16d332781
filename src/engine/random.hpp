#pragma once
#include <cstdint>
#include <random>

namespace engine {

// One seeded generator per run, so a seed and a script replay the same game, on every build: the
// draws go through range() only, whose mapping is the game's own.
class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void reseed(uint64_t seed) { gen_.seed(seed); }
    // Whole numbers over [min, max); max <= min gives min.
    int range(int min, int max);
    // Floats over [min, max], both ends included.
    float range(float min, float max);

private:
    std::mt19937_64 gen_;
};

}  // namespace engine
