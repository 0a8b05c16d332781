#pragma once
#include <cstddef>
#include <vector>

namespace synth {

// A mono sample buffer in floating point, with the mixing and finishing steps every clip uses.
// Writing past the end grows the track, so a ringing note is never cut by accident.
class Track {
public:
    static constexpr int rate = 44100;

    Track() = default;
    explicit Track(double seconds);

    static std::size_t index(double seconds);

    std::size_t size() const { return samples_.size(); }
    double seconds() const { return static_cast<double>(samples_.size()) / rate; }
    const std::vector<double>& samples() const { return samples_; }
    double operator[](std::size_t i) const { return samples_[i]; }

    void add(std::size_t i, double value);
    void set(std::size_t i, double value);
    void mix(const Track& other, double at_seconds, double gain);
    void resize(double seconds);
    void resize_samples(std::size_t count) { samples_.resize(count, 0.0); }

    void scale(double gain);
    double peak() const;
    void normalise(double target_peak);
    // Brings every peak above `ceiling` down to it, by at most `most` (a gain, e.g. 0.5 for 6 dB):
    // the gain dips 2 ms ahead of a peak and comes back over 40 ms, so the clip loses only its
    // sharpest transients, not its body. Peaks that need more stay above for the caller to scale.
    void limit(double ceiling, double most);
    // Evens a loop's loudness: a slow gain rides each stretch of `window` seconds towards the
    // loop's mean level, wrapping round the loop's end so that its seam stays smooth. Keeps the
    // music at one level wherever it is heard from.
    void even_loop(double window);
    void remove_dc();
    void fade_in(double seconds);
    void fade_out(double seconds);
    // Folds everything that rings past `loop_samples` back onto the start and cuts the track there,
    // so the clip repeats without a seam: the end flows into the beginning.
    void fold_loop(std::size_t loop_samples);

private:
    std::vector<double> samples_;
};

}  // namespace synth
