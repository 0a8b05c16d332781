// The loops: the farm tune, the loading tune and the farmer's footsteps.
#include <array>
#include <vector>

#include "envelope.hpp"
#include "instruments.hpp"
#include "oscillator.hpp"
#include "recipes.hpp"
#include "reverb.hpp"
#include "rng.hpp"

namespace synth {
namespace {

struct Chord {
    int root;                  // bass note
    std::array<int, 3> triad;  // strummed notes, low to high
};

constexpr Chord C{48, {60, 64, 67}};
constexpr Chord Dm{50, {57, 62, 65}};
constexpr Chord Em{52, {59, 64, 67}};
constexpr Chord F{53, {60, 65, 69}};
constexpr Chord G{43, {59, 62, 67}};
constexpr Chord G7{43, {59, 62, 65}};
constexpr Chord Am{45, {57, 60, 64}};

struct Step {
    int note;  // 0 = rest
    double beats;
};

// 126 beats per minute: exactly 21000 samples a beat, so the loop length is a whole number of samples.
constexpr int bgm_beat_samples = 21000;
constexpr double bgm_beat = static_cast<double>(bgm_beat_samples) / Track::rate;
constexpr int bgm_bars = 16;

const std::array<Chord, bgm_bars> bgm_chords = {C, F, G, C, Am, F, Dm, G, F, G, Em, Am, F, G, C, G7};

// A bouncy tune in C major, four beats a bar; it ends on a pickup into its own first note.
const std::vector<Step> bgm_melody = {
    // A: bars 1-8
    {76, 0.5},
    {79, 0.5},
    {84, 1},
    {79, 0.5},
    {76, 0.5},
    {79, 1},
    {81, 0.5},
    {79, 0.5},
    {77, 0.5},
    {81, 0.5},
    {84, 1.5},
    {0, 0.5},
    {83, 0.5},
    {81, 0.5},
    {79, 0.5},
    {77, 0.5},
    {74, 1},
    {79, 1},
    {76, 1},
    {72, 1},
    {0, 0.5},
    {67, 0.5},
    {72, 0.5},
    {74, 0.5},
    {76, 0.5},
    {81, 0.5},
    {84, 1},
    {83, 0.5},
    {81, 0.5},
    {76, 1},
    {77, 0.5},
    {81, 0.5},
    {84, 0.5},
    {81, 0.5},
    {77, 1},
    {72, 1},
    {74, 0.5},
    {77, 0.5},
    {81, 1},
    {79, 0.5},
    {77, 0.5},
    {74, 1},
    {83, 1},
    {81, 0.5},
    {79, 0.5},
    {74, 1.5},
    {0, 0.5},
    // B: bars 9-16
    {84, 1.5},
    {81, 0.5},
    {77, 1},
    {81, 1},
    {83, 1.5},
    {79, 0.5},
    {74, 1},
    {79, 1},
    {79, 0.5},
    {83, 0.5},
    {88, 1},
    {86, 0.5},
    {83, 0.5},
    {79, 1},
    {81, 0.5},
    {84, 0.5},
    {88, 1},
    {86, 0.5},
    {84, 0.5},
    {81, 1},
    {77, 0.5},
    {79, 0.5},
    {81, 0.5},
    {84, 0.5},
    {86, 1},
    {84, 1},
    {83, 0.5},
    {84, 0.5},
    {86, 0.5},
    {83, 0.5},
    {79, 1},
    {81, 0.5},
    {83, 0.5},
    {84, 1},
    {79, 0.5},
    {76, 0.5},
    {72, 1},
    {76, 0.5},
    {79, 0.5},
    {77, 0.5},
    {76, 0.5},
    {74, 0.5},
    {71, 0.5},
    {67, 1},
    {71, 0.5},
    {74, 0.5},
};

int bass_fifth(int root) { return root + 7 <= 52 ? root + 7 : root - 5; }

void bgm_melody_part(Track& tune) {
    double beat = 0.0;
    for (const Step& s : bgm_melody) {
        if (s.note != 0) {
            const double at = beat * bgm_beat;
            lead(tune, at, midi_hz(s.note), s.beats * bgm_beat * 0.8, 0.5);
            if (beat >= 32.0) bell(tune, at, midi_hz(s.note), 0.14, 0.5);  // glockenspiel joins in part B
        }
        beat += s.beats;
    }
}

void bgm_band(Track& tune, Track& drums) {
    Rng rng(0xFA4);
    std::uint64_t pluck_seed = 1;
    for (int bar = 0; bar < bgm_bars; ++bar) {
        const Chord& ch = bgm_chords[bar];
        const double bar_start = bar * 4 * bgm_beat;
        auto at = [&](double beat) { return bar_start + beat * bgm_beat; };

        // Boom-chick: bass on 1 and 3, strummed chord on 2, 4 and the "and" of 4.
        if (bar % 8 == 7) {
            const int walk[] = {ch.root, ch.root + 2, ch.root + 4, ch.root + 5};
            for (int b = 0; b < 4; ++b) bass(tune, at(b), midi_hz(walk[b]), 0.8 * bgm_beat, 0.5);
        } else {
            bass(tune, at(0), midi_hz(ch.root), 0.85 * bgm_beat, 0.55);
            bass(tune, at(2), midi_hz(bass_fifth(ch.root)), 0.85 * bgm_beat, 0.5);
        }
        for (double b : {1.0, 3.0, 3.5}) {
            const double level = b == 3.5 ? 0.14 : 0.22;
            for (int k = 0; k < 3; ++k)
                pluck(tune, at(b) + 0.011 * k, midi_hz(ch.triad[k]), level, 0.34, 0.8, 0.55, pluck_seed++);
        }

        // Light drums: the tune carries the loop, the kick only marks the beat.
        kick(drums, at(0), 0.36);
        kick(drums, at(2), 0.3);
        if (bar % 2 == 1) kick(drums, at(2.5), 0.16);
        snare(drums, at(1), 0.18, rng);
        snare(drums, at(3), 0.18, rng);
        for (int e = 0; e < 8; ++e) hat(drums, at(e * 0.5), e % 2 == 1 ? 0.1 : 0.05, rng);
        if (bar >= 8)
            for (int s = 0; s < 16; ++s) shaker(drums, at(s * 0.25), s % 4 == 2 ? 0.05 : 0.03, rng);
    }
}

// 84 beats per minute: exactly 31500 samples a beat.
constexpr int loading_beat_samples = 31500;
constexpr double loading_beat = static_cast<double>(loading_beat_samples) / Track::rate;

void footstep(Track& out, double at, double tone, Rng& rng) {
    noise(
        out, at, 0.2, rng, Band::low, [tone](double) { return tone; }, 0.7,
        [](double t) { return perc(t, 0.004, 0.035); });
    noise(
        out, at + 0.012, 0.06, rng, Band::band, [](double) { return 2600.0; }, 1.0,
        [](double t) { return 0.25 * perc(t, 0.002, 0.012); });
    mode(out, at, 75.0, 0.5, 0.03, 0.003);
}

}  // namespace

Track make_bgm() {
    const std::size_t loop = static_cast<std::size_t>(bgm_bars) * 4 * bgm_beat_samples;
    Track tune, drums;
    bgm_melody_part(tune);
    bgm_band(tune, drums);
    add_reverb(tune, 0.22, 0.55, 0.4, 2.5);
    add_reverb(drums, 0.08, 0.3, 0.5, 1.0);
    tune.mix(drums, 0.0, 1.0);
    tune.fold_loop(loop);
    return tune;
}

Track make_loading() {
    const std::array<Chord, 4> chords = {C, Am, F, G};
    const std::size_t loop = 16 * static_cast<std::size_t>(loading_beat_samples);
    Track out;
    // Pad chords, a music-box arpeggio and a soft bass: calm while the stage loads.
    const int arp[] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& ch = chords[bar];
        const double bar_start = bar * 4 * loading_beat;
        for (int note : ch.triad) pad(out, bar_start, midi_hz(note), 4 * loading_beat - 0.2, 0.12);
        bass(out, bar_start, midi_hz(ch.root - 12 < 36 ? ch.root : ch.root - 12), 3.5 * loading_beat, 0.3);
        for (int e = 0; e < 8; ++e) {
            const int idx = arp[e];
            const int note = idx == 3 ? ch.triad[0] + 24 : ch.triad[idx] + 12;
            bell(out, bar_start + e * 0.5 * loading_beat, midi_hz(note), e == 0 ? 0.3 : 0.2, 0.8);
        }
    }
    add_reverb(out, 0.4, 0.7, 0.4, 3.0);
    out.fold_loop(loop);
    return out;
}

Track make_step() {
    // Two soft steps on grass and earth in half a second: left foot, right foot.
    Track out;
    Rng rng(0x57E9);
    footstep(out, 0.02, 750.0, rng);
    footstep(out, 0.27, 900.0, rng);
    out.fold_loop(Track::index(0.5));
    return out;
}

}  // namespace synth
