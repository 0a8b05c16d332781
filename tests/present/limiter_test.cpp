// The mix's limiter: nothing past the ceiling whatever comes in, quiet sound untouched, and the
// gain back after a loud moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "present/Limiter.hpp"

namespace {

// Runs synthetic stereo sound through the limiter, which changes the buffer in place, and measures
// the result. Sine builds interleaved samples and Peak finds the largest magnitude in a range of
// them. A limiter carries its delay and gain from one call to the next: the first test makes a new
// one per case, the second keeps one to watch the gain recover.
constexpr int kRate = 44100;
constexpr float kCeiling = 0.891f;

// Stereo frames of a sine, `seconds` long.
std::vector<float> Sine(double hz, double amp, double seconds, double phase = 0) {
    // Two samples per frame, left then right; the right is the left negated, so both channels have
    // the same peak.
    std::vector<float> out(2 * static_cast<std::size_t>(seconds * kRate));
    for (std::size_t f = 0; f < out.size() / 2; ++f) {
        const double v = amp * std::sin(2 * std::numbers::pi * hz * f / kRate + phase);
        out[2 * f] = static_cast<float>(v);
        out[2 * f + 1] = static_cast<float>(-v);
    }
    return out;
}

// `from` and `to` count samples, not frames; `to` is cut to the buffer's end, and an empty range
// gives 0.
float Peak(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    float p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(s[i]));
    return p;
}

TEST(Limiter, NothingPassesTheCeiling) {
    const struct {
        const char* what;
        std::vector<float> in;
    } cases[] = {
        {"four full-scale tones at once",
         [] {
             auto a = Sine(220, 1.0, 0.5), b = Sine(331, 1.0, 0.5, 1), c = Sine(447, 1.0, 0.5, 2),
                  d = Sine(1500, 1.0, 0.5, 3);
             for (std::size_t i = 0; i < a.size(); ++i) a[i] += b[i] + c[i] + d[i];
             return a;
         }()},
        {"a single-sample spike",
         [] {
             auto a = Sine(440, 0.3, 0.2);
             a[2 * 3000] = 7.0f;
             return a;
         }()},
        {"a sudden step from silence to 8x full scale",
         [] {
             std::vector<float> a(2 * kRate / 4, 0.0f);
             for (std::size_t i = a.size() / 2; i < a.size(); ++i) a[i] = (i / 2) % 2 ? 8.0f : -8.0f;
             return a;
         }()},
    };
    for (const auto& c : cases) {
        std::vector<float> s = c.in;
        present::Limiter limiter(kRate, kCeiling);
        // In blocks of the device's size, as the mixer calls it.
        for (std::size_t f = 0; f < s.size() / 2; f += 1024)
            limiter.process(s.data() + 2 * f, std::min<std::size_t>(1024, s.size() / 2 - f));
        EXPECT_LE(Peak(s), kCeiling) << c.what;
        // Shows that the limiter really had to turn the sound down, so the ceiling check is not
        // met by quiet input.
        EXPECT_LT(limiter.deepest_gain(), 1.0f) << c.what;
    }
}

TEST(Limiter, QuietSoundPassesUntouchedAndLoudnessComesBack) {
    present::Limiter limiter(kRate, kCeiling);
    std::vector<float> quiet = Sine(440, 0.5, 0.3);
    std::vector<float> s = quiet;
    limiter.process(s.data(), s.size() / 2);
    // The output trails the input by latency() - 1 frames, doubled for two channels: a latency of
    // 5 would shift it by 8 samples.
    const std::size_t lag = 2 * (limiter.latency() - 1);
    for (std::size_t i = lag; i < s.size(); ++i) ASSERT_FLOAT_EQ(s[i], quiet[i - lag]) << "sample " << i;
    EXPECT_EQ(limiter.deepest_gain(), 1.0f);

    // A loud second, then the quiet tone again: after the release it plays at its own level.
    std::vector<float> loud = Sine(440, 3.0, 1.0), after = Sine(440, 0.5, 1.0);
    limiter.process(loud.data(), loud.size() / 2);
    // Only the second half is measured, once the gain has settled near 0.891 / 3 = 0.297.
    EXPECT_NEAR(Peak(loud, loud.size() / 2), kCeiling, 0.02f) << "held at the ceiling, not far under it";
    limiter.process(after.data(), after.size() / 2);
    EXPECT_NEAR(Peak(after, after.size() / 2), 0.5f, 0.005f) << "the gain is back half a second on";
}

}  // namespace
