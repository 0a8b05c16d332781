/*
 * Holds a clip as one vector of doubles and reshapes it in place, from mixing through levelling to
 * cutting a loop. Times in seconds become sample positions through index(), and writes past the
 * end fill the gap with silence. limit() and even_loop() first work out a whole gain curve from
 * the untouched samples and only then multiply. even_loop() wraps at the current end, so the track
 * must already have its final loop length, as fold_loop() leaves it.
 */
#include "track.hpp"

#include <vector>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace synth {

Track::Track(double seconds) : samples_(index(seconds), 0.0) {}

// Rounds to the nearest sample, so 0.002 s (88.2) gives 88; negative times give 0.
std::size_t Track::index(double seconds) {
    return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::llround(seconds * rate));
}

void Track::add(std::size_t i, double value) {
    // Grows a quarter of a second beyond the write, so sample-by-sample adding does not resize
    // each time. That silence counts in size() until the track is resized.
    if (i >= samples_.size()) samples_.resize(i + 1 + rate / 4, 0.0);
    samples_[i] += value;
}

void Track::set(std::size_t i, double value) {
    if (i >= samples_.size()) samples_.resize(i + 1, 0.0);
    samples_[i] = value;
}

void Track::mix(const Track& other, double at_seconds, double gain) {
    const std::size_t start = index(at_seconds);
    if (start + other.size() > samples_.size()) samples_.resize(start + other.size(), 0.0);
    for (std::size_t i = 0; i < other.size(); ++i) samples_[start + i] += gain * other.samples_[i];
}

void Track::resize(double seconds) { samples_.resize(index(seconds), 0.0); }

void Track::scale(double gain) {
    for (double& s : samples_) s *= gain;
}

double Track::peak() const {
    double p = 0.0;
    for (double s : samples_) p = std::max(p, std::fabs(s));
    return p;
}

void Track::normalise(double target_peak) {
    const double p = peak();
    // A silent track stays as it is, which avoids dividing by zero.
    if (p > 0.0) scale(target_peak / p);
}

void Track::limit(double ceiling, double most) {
    const std::size_t n = samples_.size();
    if (n == 0) return;
    std::vector<double> need(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double a = std::fabs(samples_[i]);
        // With a ceiling of 0.5 and `most` of 0.5, a sample of 0.8 needs 0.625; one of 2.0 would
        // need 0.25 but gets 0.5 and stays at 1.0.
        need[i] = std::max(most, a > ceiling ? ceiling / a : 1.0);
    }
    // Each sample takes the least need within 2 ms either side, then the gain may only rise
    // slowly, forwards (the release) and backwards (the attack, looking ahead).
    const std::size_t reach = index(0.002);
    std::vector<double> gain(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = i > reach ? i - reach : 0, to = std::min(n, i + reach + 1);
        gain[i] = *std::min_element(need.begin() + static_cast<std::ptrdiff_t>(from),
                                    need.begin() + static_cast<std::ptrdiff_t>(to));
    }
    // The share of the remaining distance to 1 that the gain may regain per sample: about 1/1764
    // for the release and 1/88 for the attack.
    const double release = 1.0 - std::exp(-1.0 / (0.04 * rate)), attack = 1.0 - std::exp(-1.0 / (0.002 * rate));
    // Taking the minimum in both passes means smoothing can only lower the gain, so no peak gets
    // back more than its need allowed.
    for (std::size_t i = 1; i < n; ++i) gain[i] = std::min(gain[i], gain[i - 1] + (1.0 - gain[i - 1]) * release);
    for (std::size_t i = n - 1; i-- > 0;) gain[i] = std::min(gain[i], gain[i + 1] + (1.0 - gain[i + 1]) * attack);
    for (std::size_t i = 0; i < n; ++i) samples_[i] *= gain[i];
}

namespace {

// The mean of `v` over a window of `width` samples centred on each sample, wrapping round.
std::vector<double> circular_mean(const std::vector<double>& v, std::size_t width) {
    const std::size_t n = v.size();
    std::vector<double> out(n);
    double sum = 0.0;
    const std::size_t half = width / 2;
    // Sums the window around sample 0, which begins `half` samples before the loop's end. Callers
    // must pass a non-empty `v` and a width from 1 to its size.
    for (std::size_t k = 0; k < width; ++k) sum += v[(n - half + k) % n];
    for (std::size_t i = 0; i < n; ++i) {
        out[i] = sum / static_cast<double>(width);
        // Slides the window by one: with n = 10 and width 4 the first covers 8, 9, 0, 1, then 2
        // enters and 8 leaves. The cost does not grow with the width.
        sum += v[(i + width - half) % n] - v[(i + n - half) % n];
    }
    return out;
}

}  // namespace

void Track::even_loop(double window) {
    const std::size_t n = samples_.size();
    const std::size_t width = std::min(n, index(window));
    if (n == 0 || width < 2) return;
    std::vector<double> power(n);
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) total += power[i] = samples_[i] * samples_[i];
    const double mean = total / static_cast<double>(n);
    if (mean <= 0.0) return;
    std::vector<double> local = circular_mean(power, width);
    std::vector<double> gain(n);
    // A stretch at a quarter of the mean power gets a gain of 2. The floor caps the gain at about
    // 32, so near-silent stretches are not blown up.
    for (std::size_t i = 0; i < n; ++i) gain[i] = std::sqrt(mean / std::max(local[i], mean * 1e-3));
    gain = circular_mean(gain, width);
    for (std::size_t i = 0; i < n; ++i) samples_[i] *= gain[i];
}

void Track::remove_dc() {
    if (samples_.empty()) return;
    const double mean = std::accumulate(samples_.begin(), samples_.end(), 0.0) / samples_.size();
    for (double& s : samples_) s -= mean;
}

void Track::fade_in(double seconds) {
    const std::size_t n = std::min(index(seconds), samples_.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Starts at exactly zero: four samples get 0, 0.15, 0.5 and 0.85, and the next one is
        // untouched.
        const double u = static_cast<double>(i) / n;
        samples_[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * u);
    }
}

void Track::fade_out(double seconds) {
    const std::size_t n = std::min(index(seconds), samples_.size());
    const std::size_t first = samples_.size() - n;
    for (std::size_t i = 0; i < n; ++i) {
        // Reaches exactly zero on the last sample.
        const double u = static_cast<double>(i + 1) / n;
        samples_[first + i] *= 0.5 + 0.5 * std::cos(std::numbers::pi * u);
    }
}

void Track::fold_loop(std::size_t loop_samples) {
    if (loop_samples == 0) return;
    samples_.resize(std::max(samples_.size(), loop_samples), 0.0);
    // The modulo lets a tail longer than the loop wrap repeatedly: with a loop of 100, sample 250
    // lands on 50.
    for (std::size_t i = loop_samples; i < samples_.size(); ++i) samples_[i % loop_samples] += samples_[i];
    samples_.resize(loop_samples);
}

}  // namespace synth
