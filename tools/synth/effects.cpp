// Jingles and action sounds of the stage and the adverts.
#include <cmath>

#include "envelope.hpp"
#include "instruments.hpp"
#include "oscillator.hpp"
#include "recipes.hpp"
#include "reverb.hpp"
#include "rng.hpp"

namespace synth {
namespace {

// A drum roll swelling from `from` to `to` seconds.
void roll(Track& out, double from, double to, double amp, Rng& rng) {
    // Hits fall every 35 ms and grow with the square of the elapsed share, from a quarter of amp
    // towards all of it. From 0.55 to 0.98 that makes 13 hits, the last near 0.97. When `to` is
    // not after `from` the loop never runs, so the division by their difference is never reached.
    for (double t = from; t < to; t += 0.035) {
        const double u = (t - from) / (to - from);
        snare(out, t, amp * (0.25 + 0.75 * u * u), rng);
    }
}

// Six decay times leave about e^-6, a quarter of a percent, of the level when the noise stops, so
// the cut is not heard as a click.
void cymbal(Track& out, double at, double amp, double decay, Rng& rng) {
    noise(
        out, at, decay * 6.0, rng, Band::high, [](double) { return 5500.0; }, 0.5,
        [amp, decay](double t) { return amp * perc(t, 0.002, decay); });
}

// The centre frequency moves by equal ratios in equal times, which the ear takes as an even sweep.
// From 350 to 6000 Hz it passes about 1449 Hz halfway, just where the bump is loudest. Both
// frequencies must be above zero.
void whoosh(Track& out, double at, double length, double from_hz, double to_hz, double amp, Rng& rng) {
    noise(
        out, at, length, rng, Band::band, [=](double t) { return from_hz * std::pow(to_hz / from_hz, t / length); },
        1.4, [=](double t) { return amp * bump(t, length); });
}

}  // namespace

Track make_game_clear() {
    // Must stay within the seconds clips.cpp lists for this clip, 1.8 to 2.8, or the checker
    // reports it. The same holds for the length in every recipe here.
    const double length = 2.4;
    Track out(length);
    // A fixed seed makes each run produce the same samples. The generator is shared by reference,
    // so the order of the calls matters: a new noisy sound put before the roll would change the
    // noise of the roll and the cymbal too.
    Rng rng(0xC1EA4);
    // "ta-ta-ta-taa, ta-ta-TAAA" up the C major chord.
    const struct {
        double at, gate;
        int note;
    } line[] = {{0.00, 0.09, 72}, {0.12, 0.09, 76}, {0.24, 0.09, 79}, {0.36, 0.30, 84},
                {0.75, 0.09, 81}, {0.87, 0.09, 83}, {1.00, 0.95, 84}};
    for (const auto& n : line) brass(out, n.at, midi_hz(n.note), n.gate, 0.55);
    // The full chord lands together with the long last note of the line. Its six voices are kept
    // at 0.22 each because they add up.
    for (int note : {60, 64, 67, 72, 76, 79}) brass(out, 1.0, midi_hz(note), 0.95, 0.22, 0.8);
    bass(out, 0.0, midi_hz(48), 0.3, 0.4);
    bass(out, 1.0, midi_hz(36), 0.9, 0.5);
    kick(out, 0.0, 0.5);
    kick(out, 0.36, 0.4);
    kick(out, 1.0, 0.7);
    // Stops just short of 1.0, so the kick, cymbal and chord there answer the roll instead of
    // blurring with it.
    roll(out, 0.55, 0.98, 0.18, rng);
    cymbal(out, 1.0, 0.25, 0.35, rng);
    int k = 0;
    // k counts the bells already started, spacing them 60 ms apart: 1.02, 1.08 and so on to 1.26.
    for (int note : {84, 88, 91, 96, 100}) bell(out, 1.02 + 0.06 * k++, midi_hz(note), 0.12, 0.5);
    add_reverb(out, 0.28, 0.6, 0.4);
    // Sets the final length after the reverb. Any tail still sounding at this point is softened by
    // the 50 ms fade-out that render applies to one-shots of this length.
    out.resize(length);
    return out;
}

Track make_game_over() {
    const double length = 2.6;
    Track out(length);
    // The sad "wah, wah, wah, wahhh" of a muted trombone, one semitone lower each time.
    const struct {
        double at, gate;
        int note;
        double droop;
    } line[] = {{0.00, 0.36, 67, 0.0}, {0.45, 0.36, 66, 0.0}, {0.90, 0.36, 65, 0.0}, {1.35, 0.85, 64, 1.0}};
    for (const auto& n : line) {
        trombone(out, n.at, midi_hz(n.note), n.gate, 0.7, n.droop);
        // The bass doubles each note two octaves, 24 semitones, lower. It does not follow the
        // droop of the last note.
        bass(out, n.at, midi_hz(n.note - 24), n.gate, 0.25);
    }
    add_reverb(out, 0.25, 0.55, 0.5);
    out.resize(length);
    return out;
}

Track make_ad_money() {
    const double length = 1.4;
    Track out(length);
    Rng rng(0xC0125);
    // A little shower of coins, each ringing a fourth higher after its first touch.
    const double times[] = {0.0, 0.08, 0.15, 0.24, 0.30, 0.39, 0.47};
    const int notes[] = {95, 98, 93, 100, 96, 98, 100};
    // The bound must match the size of both arrays. The level cycles through 0.60, 0.66 and 0.72
    // so that the coins do not sound alike.
    for (int i = 0; i < 7; ++i) coin(out, times[i], midi_hz(notes[i]), 0.6 + 0.06 * (i % 3), rng);
    bell(out, 0.58, midi_hz(103), 0.18, 0.4);
    add_reverb(out, 0.18, 0.4, 0.3);
    out.resize(length);
    return out;
}

Track make_ad_revive() {
    const double length = 2.5;
    Track out(length);
    Rng rng(0x5EE1);
    // Pentatonic bells climbing two octaves, ever faster, over a rising whoosh.
    const int climb[] = {72, 74, 76, 79, 81, 84, 86, 88, 91, 93, 96};
    const int count = 11;
    for (int i = 0; i < count; ++i) {
        // An exponent below 1 shrinks the gaps: the first is about 0.14 s, the last 0.06 s. The
        // final bell falls near 0.79, ahead of the chord at 0.95.
        const double at = 0.85 * std::pow(static_cast<double>(i) / count, 0.75);
        bell(out, at, midi_hz(climb[i]), 0.25 + 0.25 * i / count, 0.45);
    }
    whoosh(out, 0.0, 1.1, 350.0, 6000.0, 0.22, rng);
    for (int note : {84, 88, 91, 96}) bell(out, 0.95, midi_hz(note), 0.3, 1.0);
    // Pads take 0.45 s to swell, so they start early to be at full level before the chord of
    // bells.
    for (int note : {60, 64, 67, 72}) pad(out, 0.2, midi_hz(note), 0.9, 0.12);
    cymbal(out, 0.95, 0.06, 0.5, rng);
    add_reverb(out, 0.35, 0.7, 0.3);
    out.resize(length);
    return out;
}

Track make_ad_addtime() {
    const double length = 2.4;
    Track out(length);
    Rng rng(0x71C7);
    // Tick, tock, tick, tock... ding!
    for (int i = 0; i < 4; ++i) {
        const double at = 0.16 * i;
        const double hz = i % 2 == 0 ? 2600.0 : 1950.0;
        mode(out, at, hz, 0.35, 0.012, 0.0004);
        // A partial at 2.3 times the pitch, not a whole multiple, makes the tick sound like struck
        // metal or wood instead of a note.
        mode(out, at, hz * 2.3, 0.12, 0.006, 0.0004);
        hat(out, at, 0.12, rng, 0.004);
    }
    const double ding = 0.66;
    const double f = midi_hz(88);
    mode(out, ding, f, 0.8, 0.7, 0.001);
    mode(out, ding, f * 1.003, 0.35, 0.65, 0.001);  // slow beating, like a real bell
    mode(out, ding, f * 2.0, 0.25, 0.5, 0.001);
    // This ratio and the next are not whole numbers, which gives the metallic colour. The higher a
    // mode, the shorter its decay, so the strike is bright and the tail nearly pure.
    mode(out, ding, f * 2.76, 0.2, 0.25, 0.001);
    mode(out, ding, f * 5.4, 0.08, 0.1, 0.001);
    bell(out, ding + 0.02, midi_hz(93), 0.12, 0.5);
    add_reverb(out, 0.22, 0.5, 0.4);
    out.resize(length);
    return out;
}

Track make_cut_tree() {
    const double length = 2.0;
    Track out(length);
    Rng rng(0xA4E);
    // Four swings of the axe over the two seconds of a cut: whoosh, then a chunk into the trunk.
    const double hits[] = {0.14, 0.62, 1.10, 1.58};
    const double pitch[] = {0.80, 0.84, 0.78, 0.74};
    for (int i = 0; i < 4; ++i) {
        // Starts 0.13 s before the blow and ends 10 ms after it, so the swing runs into the hit. A
        // hit earlier than 0.13 would ask for a negative start time.
        whoosh(out, hits[i] - 0.13, 0.14, 500.0, 1700.0, 0.12, rng);
        wood_knock(out, hits[i], 0.9, pitch[i], rng);
        noise(
            out, hits[i], 0.08, rng, Band::band, [](double) { return 1800.0; }, 0.9,
            [](double t) { return 0.7 * perc(t, 0.0005, 0.018); });
        mode(out, hits[i], 78.0, 0.5, 0.06, 0.002);
        for (int chip = 0; chip < 3; ++chip) {
            // Chips fly 25 to 90 ms after the blow, at times drawn from the shared generator, so
            // no two blows scatter alike.
            const double at = hits[i] + rng.uniform(0.025, 0.09);
            noise(
                out, at, 0.02, rng, Band::band, [](double) { return 5200.0; }, 1.5,
                [](double t) { return 0.15 * perc(t, 0.0003, 0.003); });
        }
    }
    // Leaves shiver after the last blow.
    noise(
        out, 1.62, 0.36, rng, Band::band, [](double) { return 4300.0; }, 0.8,
        [](double t) { return 0.08 * bump(t, 0.36) * (0.6 + 0.4 * std::sin(two_pi * 23.0 * t)); });
    add_reverb(out, 0.12, 0.3, 0.5);
    out.resize(length);
    return out;
}

Track make_trap() {
    const double length = 0.8;
    Track out(length);
    Rng rng(0x74A9);
    // Catch click, jaws snapping shut, and the spring wobbling on.
    metal_clank(out, 0.0, 0.35, 1.6, rng);
    // The main snap comes 30 ms after a quieter, higher click. The noise burst and the 120 Hz thud
    // share its start time to be heard as one impact.
    metal_clank(out, 0.03, 1.0, 1.0, rng);
    noise(
        out, 0.03, 0.05, rng, Band::band, [](double) { return 3200.0; }, 0.8,
        [](double t) { return 0.8 * perc(t, 0.0003, 0.008); });
    mode(out, 0.03, 120.0, 0.5, 0.05, 0.001);
    Oscillator spring;
    const std::size_t start = Track::index(0.035);
    for (std::size_t i = 0; i < Track::index(0.7); ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        // The pitch swings around 330 Hz at 17 Hz, by up to 15 percent at first, and settles as
        // the swing dies away. Because it changes at every sample, the sine comes from an
        // oscillator fed with the current frequency instead of from a formula in t.
        const double f = 330.0 * (1.0 + 0.15 * std::exp(-t / 0.15) * std::sin(two_pi * 17.0 * t));
        // After 0.7 s the envelope is down to about 0.003, so the loop can stop without a taper.
        out.add(start + i, 0.3 * perc(t, 0.002, 0.12) * spring.sine(f));
    }
    add_reverb(out, 0.1, 0.3, 0.5);
    out.resize(length);
    return out;
}

Track make_tower() {
    const double length = 1.6;
    Track out(length);
    // A few bees stirring around the new tower: buzzing wings passing by, each with its own pitch.
    const struct {
        // `pass` is the moment of closest approach, counted from the bee's own start and not from
        // the start of the track. Each `at` plus `length` stays below the 1.6 s of the clip.
        double at, length, hz, pass, level;
    } bees[] = {{0.0, 1.55, 215.0, 0.6, 1.0},
                {0.05, 1.4, 240.0, 0.9, 0.8},
                {0.15, 1.3, 198.0, 0.4, 0.7},
                {0.3, 1.1, 262.0, 0.8, 0.6}};
    // Each bee takes the next seed, so their wobble and breath noise do not run in step.
    std::uint64_t seed = 0xBEE;
    for (const auto& b : bees) {
        voice(
            out, b.at, b.length,
            [b](double t) {
                VoiceFrame v;
                // The pitch is 5 percent high while the bee approaches, true at `pass` and 5
                // percent low afterwards: 215 Hz glides from about 226 to 204.
                const double doppler = 1.0 - 0.05 * std::tanh((t - b.pass) / 0.2);
                v.f0 = b.hz * doppler * (1.0 + 0.02 * std::sin(two_pi * 9.0 * t));
                // Three factors: 80 ms of fade-in, a fade-out to zero over the last 0.35 s, and a
                // swell from 0.7 to 1.0 around `pass`. The fades are needed because voice adds
                // none of its own.
                v.amp = b.level * smooth_step(0.0, 0.08, t) * (1.0 - smooth_step(b.length - 0.35, b.length, t)) *
                        (0.7 + 0.3 * std::exp(-std::pow((t - b.pass) / 0.3, 2.0)));
                v.buzz = 1.0;
                v.breath = 0.05;
                v.rough = 0.25;
                v.jitter = 0.015;
                v.formants = {Formant{650.0, 1.8, 1.0}, Formant{1500.0, 2.0, 0.6}, Formant{3100.0, 3.0, 0.25}};
                return v;
            },
            seed++);
    }
    out.resize(length);
    return out;
}

Track make_house() {
    const double length = 1.25;
    Track out(length);
    Rng rng(0x4005E);
    // Knock, knock, KNOCK with the hammer, then a little "ta-da" on the marimba.
    wood_knock(out, 0.00, 0.7, 1.0, rng);
    wood_knock(out, 0.15, 0.75, 1.06, rng);
    // The third knock is the hardest and the lowest, to close the phrase before the marimba.
    wood_knock(out, 0.30, 1.0, 0.95, rng);
    marimba(out, 0.52, midi_hz(79), 0.6);
    marimba(out, 0.64, midi_hz(84), 0.7);
    bell(out, 0.64, midi_hz(96), 0.1, 0.4);
    add_reverb(out, 0.15, 0.4, 0.4);
    out.resize(length);
    return out;
}

Track make_house_tax() {
    const double length = 0.9;
    Track out(length);
    Rng rng(0x7A8);
    // One coin dropped into the purse, bouncing once.
    coin(out, 0.0, midi_hz(96), 1.0, rng);
    // Each coin has a second ring 55 ms after its first touch, so the bounce at 0.11 continues an
    // even patter: 0, 0.055, 0.11, 0.165.
    coin(out, 0.11, midi_hz(98), 0.35, rng);
    add_reverb(out, 0.12, 0.3, 0.4);
    out.resize(length);
    return out;
}

}  // namespace synth
