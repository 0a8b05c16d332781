#include "engine/random.hpp"

#include <limits>

namespace engine {

// The mapping from the generator's bits to a range is the game's own, not a standard library
// distribution's: those differ between libraries, and one seed must play one game on every build.
int Random::range(int min, int max) {
    if (max <= min) return min;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Draws below `floor` would favour the low end of the range: drawn again (rarely: span is small).
    const uint64_t floor = (std::numeric_limits<uint64_t>::max() - span + 1) % span;
    uint64_t bits = gen_();
    while (bits < floor) bits = gen_();
    return static_cast<int>(min + static_cast<int64_t>(bits % span));
}

float Random::range(float min, float max) {
    if (max <= min) return min;
    // Draw over the closed range by mapping 24 random bits onto [0, 1].
    uint64_t bits = gen_() >> 40;
    float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1);
    return min + (max - min) * t;
}

}  // namespace engine
