/*
 * Adds a reverb tail or a series of fading echoes to a track in place. For the reverb, each sample
 * feeds eight damped combs in parallel, and their sum runs through four allpasses in series. The
 * delay lines carry state between calls, so samples must arrive in order.
 */
#include "reverb.hpp"

#include <cmath>

#include "filter.hpp"
#include "track.hpp"

namespace synth {
namespace {

constexpr std::size_t comb_lengths[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr std::size_t allpass_lengths[] = {556, 441, 341, 225};
constexpr double input_gain = 0.015;

}  // namespace

// A room of 0 to 1 gives a feedback of 0.7 to 0.98, below 1 so the combs die away; 0.5 gives 0.84.
Reverb::Reverb(double room, double damp) : feedback_(0.7 + 0.28 * room), damp_(0.4 * damp) {
    for (std::size_t n : comb_lengths) combs_.push_back({std::vector<double>(n, 0.0)});
    for (std::size_t n : allpass_lengths) allpasses_.push_back({std::vector<double>(n, 0.0)});
}

double Reverb::process(double x) {
    const double in = x * input_gain;
    double out = 0.0;
    for (Line& c : combs_) {
        const double y = c.buf[c.pos];
        c.store = y * (1.0 - damp_) + c.store * damp_;
        c.buf[c.pos] = in + c.store * feedback_;
        c.pos = (c.pos + 1) % c.buf.size();
        out += y;
    }
    for (Line& a : allpasses_) {
        const double b = a.buf[a.pos];
        a.buf[a.pos] = out + b * 0.5;
        a.pos = (a.pos + 1) % a.buf.size();
        out = b - out;
    }
    return out;
}

void add_reverb(Track& track, double wet, double room, double damp, double tail_seconds) {
    const std::size_t dry_end = track.size();
    track.resize_samples(dry_end + Track::index(tail_seconds));
    Reverb rev(room, damp);
    for (std::size_t i = 0; i < track.size(); ++i) {
        // The dry sample is read before the wet one is added to it; past the old end, silence lets
        // the tail ring out.
        const double x = i < dry_end ? track[i] : 0.0;
        track.add(i, wet * rev.process(x));
    }
}

void add_echo(Track& track, double delay, double feedback, double wet, int repeats) {
    const std::size_t step = Track::index(delay);
    if (step == 0 || repeats <= 0) return;
    Track tap = track;
    double gain = wet;
    for (int r = 1; r <= repeats; ++r) {
        Svf tone(5000.0 - 500.0 * r, 0.6);
        // The tap is filtered again on each pass, so later echoes get duller.
        for (std::size_t i = 0; i < tap.size(); ++i) tap.set(i, tone.low(tap[i]));
        track.mix(tap, delay * r, gain);
        gain *= feedback;
    }
}

}  // namespace synth
