// The crying houses and the wolves, built on the formant voice.
#include <cmath>

#include "envelope.hpp"
#include "instruments.hpp"
#include "oscillator.hpp"
#include "recipes.hpp"
#include "reverb.hpp"
#include "rng.hpp"

namespace synth {
namespace {

// Rises over `attack`, holds, and falls over `release` to zero at `length`.
double swell(double t, double length, double attack, double release) {
    // The product is zero at both ends and reaches 1 only where the rise is over before the fall
    // starts, so attack plus release should fit within `length`. A cluck of 0.085 s rises until
    // 0.008 s and starts to fall at 0.085 - 0.030 = 0.055 s.
    return smooth_step(0.0, attack, t) * (1.0 - smooth_step(length - release, length, t));
}

// `top` is the highest pitch, reached a fifth of the way in. With 4300 over 0.11 s the pitch
// starts at 3612 Hz, peaks at 0.022 s and drops to 3010 Hz.
void peep(Track& out, double at, double length, double top, std::uint64_t seed) {
    voice(
        out, at, length,
        [=](double t) {
            VoiceFrame v;
            v.f0 = ramp(t, {0.0, 0.2 * length, length}, {top * 0.84, top, top * 0.7});
            v.amp = swell(t, length, 0.012, 0.03);
            v.buzz = 0.0;
            v.direct = 1.0;
            v.breath = 0.01;
            v.formants = {Formant{4000.0, 1.0, 0.1}, Formant{}, Formant{}};
            // Only the 4000 Hz formant may sound, so the two default ones are silenced here
            // whatever gain a plain Formant starts with.
            v.formants[1].gain = v.formants[2].gain = 0.0;
            return v;
        },
        seed);
}

// `low` and `high` shape a jump and a drop: the final "GAWK" goes from 480 to 720 Hz in its first
// 0.09 s, then down to 408 Hz, below where it began.
void cluck(Track& out, double at, double length, double low, double high, double rasp, std::uint64_t seed) {
    voice(
        out, at, length,
        [=](double t) {
            VoiceFrame v;
            v.f0 = ramp(t, {0.0, 0.25 * length, length}, {low, high, low * 0.85});
            // The release is a share of the length, so the short "buk" (0.030 s) and the long
            // "GAWK" (0.126 s) keep the same outline.
            v.amp = swell(t, length, 0.008, 0.35 * length);
            v.buzz = 1.0;
            v.breath = 0.12;
            v.rough = rasp;
            v.jitter = 0.02;
            // The beak opens during the first 30% of the call: the two lower formants climb from
            // 600 to 850 Hz and from 1300 to 1700 Hz, while the third stays put.
            const double open = smooth_step(0.0, 0.3 * length, t);
            v.formants = {Formant{600.0 + 250.0 * open, 4.0, 1.0}, Formant{1300.0 + 400.0 * open, 5.0, 0.6},
                          Formant{2700.0, 6.0, 0.25}};
            return v;
        },
        seed);
}

// The pitch barely rises before it sags: 260 Hz goes to about 281 and ends at 195. The formants
// stay fixed, so the nasal colour holds while the pitch moves.
void quack(Track& out, double at, double length, double hz, std::uint64_t seed) {
    voice(
        out, at, length,
        [=](double t) {
            VoiceFrame v;
            v.f0 = ramp(t, {0.0, 0.2 * length, length}, {hz, hz * 1.08, hz * 0.75});
            v.amp = swell(t, length, 0.015, 0.4 * length);
            v.buzz = 1.0;
            v.breath = 0.15;
            v.rough = 0.5;
            v.jitter = 0.03;
            v.formants = {Formant{1050.0, 6.0, 1.0}, Formant{2400.0, 8.0, 0.8}, Formant{3600.0, 8.0, 0.35}};
            return v;
        },
        seed);
}

void squeak(Track& out, double at, double length, double top, std::uint64_t seed) {
    voice(
        out, at, length,
        [=](double t) {
            VoiceFrame v;
            // A 28 Hz wobble of 3% either way, about four and a half cycles in a squeak of 0.16 s.
            const double trill = 1.0 + 0.03 * std::sin(two_pi * 28.0 * t);
            v.f0 = ramp(t, {0.0, 0.3 * length, length}, {top * 0.72, top, top * 0.8}) * trill;
            v.amp = swell(t, length, 0.015, 0.05);
            v.buzz = 0.15;
            v.direct = 0.8;
            v.breath = 0.03;
            v.formants = {Formant{2000.0, 2.0, 0.5}, Formant{4000.0, 3.0, 0.2}, Formant{}};
            v.formants[2].gain = 0.0;
            return v;
        },
        seed);
}

// `amp` scales the whole envelope, which lets a caller make later yelps weaker without changing
// their shape.
void yelp(Track& out, double at, double length, double top, double amp, std::uint64_t seed) {
    voice(
        out, at, length,
        [=](double t) {
            VoiceFrame v;
            const double shake = 1.0 + 0.02 * std::sin(two_pi * 7.0 * t);
            v.f0 = ramp(t, {0.0, 0.15 * length, length}, {top * 0.6, top, top * 0.48}) * shake;
            // The fall takes 60% of the length, so a 0.2 s yelp is already dying away from 0.08 s
            // on.
            v.amp = amp * swell(t, length, 0.008, 0.6 * length);
            v.buzz = 0.6;
            v.direct = 0.2;
            v.breath = 0.15;
            v.jitter = 0.02;
            const double close = smooth_step(0.0, length, t);
            v.formants = {Formant{900.0 - 250.0 * close, 3.0, 1.0}, Formant{1800.0, 4.0, 0.6},
                          Formant{3000.0, 5.0, 0.3}};
            return v;
        },
        seed);
}

// "Awoooo": a nearly pure tone whose vowel closes from "a" to "u" as it falls.
void howl(Track& out, double at, double length, double base, double amp, std::uint64_t seed) {
    voice(
        out, at, length,
        [=](double t) {
            VoiceFrame v;
            // Pitch, vibrato onset and vowel follow the fraction `u` rather than seconds, so howls
            // of different lengths keep the same contour.
            const double u = t / length;
            // Vibrato stays out of the opening rise: in a howl of 2.5 s it starts at 0.45 s and is
            // full at 0.75 s.
            const double vib = 1.0 + 0.015 * std::sin(two_pi * 5.0 * t) * smooth_step(0.18, 0.3, u);
            // `base` is the starting pitch, not the peak: 300 climbs to 555 Hz, tops out at 600 at
            // 56% of the length and ends at 375.
            v.f0 = base * ramp(u, {0.0, 0.18, 0.56, 0.8, 1.0}, {1.0, 1.85, 2.0, 1.85, 1.25}) * vib;
            v.amp = amp * swell(t, length, 0.14 * length, 0.25 * length);
            v.buzz = 0.12;
            v.direct = 0.5;
            v.breath = 0.04;
            v.jitter = 0.008;
            v.formants = {Formant{800.0 - 300.0 * u, 3.0, 0.8}, Formant{1200.0 - 400.0 * u, 4.0, 0.4},
                          Formant{2600.0, 5.0, 0.1}};
            return v;
        },
        seed);
}

}  // namespace

Track make_chick() {
    const double length = 0.85;
    Track out(length);
    // Peep, peep, peep, peeep!
    peep(out, 0.00, 0.11, 4300.0, 11);
    peep(out, 0.19, 0.11, 4450.0, 12);
    peep(out, 0.38, 0.11, 4300.0, 13);
    peep(out, 0.58, 0.17, 4600.0, 14);
    add_reverb(out, 0.1, 0.3, 0.5);
    // The last peep ends at 0.75 s, leaving 0.1 s for the reverb tail. The resize comes last so
    // that the clip is exactly `length` long, whatever the steps before it left.
    out.resize(length);
    return out;
}

Track make_chicken() {
    const double length = 1.1;
    Track out(length);
    // Buk, buk, buk, ba-GAWK!
    cluck(out, 0.00, 0.085, 380.0, 430.0, 0.2, 21);
    cluck(out, 0.16, 0.085, 390.0, 440.0, 0.2, 22);
    cluck(out, 0.31, 0.085, 375.0, 425.0, 0.2, 23);
    cluck(out, 0.47, 0.06, 400.0, 450.0, 0.2, 24);
    // Starts 0.02 s after the short "ba" ends, so the two are heard as one word.
    cluck(out, 0.55, 0.36, 480.0, 720.0, 0.35, 25);
    add_reverb(out, 0.1, 0.3, 0.5);
    out.resize(length);
    return out;
}

Track make_duck() {
    const double length = 1.0;
    Track out(length);
    quack(out, 0.00, 0.22, 260.0, 31);
    quack(out, 0.30, 0.22, 265.0, 32);
    quack(out, 0.60, 0.26, 245.0, 33);
    add_reverb(out, 0.1, 0.3, 0.5);
    out.resize(length);
    return out;
}

Track make_rabbit() {
    const double length = 0.85;
    Track out(length);
    Rng rng(0x4AB);
    squeak(out, 0.00, 0.16, 2100.0, 41);
    squeak(out, 0.24, 0.16, 2200.0, 42);
    // A quick sniff-sniff before the last, longer squeak.
    for (double at : {0.43, 0.47})
        noise(
            out, at, 0.04, rng, Band::band, [](double) { return 3500.0; }, 1.2,
            [](double t) { return 0.08 * bump(t, 0.035); });
    // Both sniffs fit in the gap between the second squeak's end at 0.40 s and this start.
    squeak(out, 0.52, 0.22, 2000.0, 43);
    add_reverb(out, 0.1, 0.3, 0.5);
    out.resize(length);
    return out;
}

Track make_wolf_growl() {
    const double length = 1.6;
    Track out(length);
    // A low "grrrRRR" building up as the wolf closes in on a house.
    voice(
        out, 0.0, 1.5,
        [](double t) {
            VoiceFrame v;
            const double build = smooth_step(0.0, 0.9, t);
            v.f0 = 88.0 + 22.0 * build;
            // The 1.5 here must match the length given to `voice`, or the growl would be cut off
            // or fade too soon. Loudness also builds from 70% to full by 0.9 s, before the fade
            // begins at 1.15 s.
            v.amp = swell(t, 1.5, 0.25, 0.35) * (0.7 + 0.3 * build);
            v.buzz = 1.0;
            v.breath = 0.3;
            v.rough = 0.8;
            v.jitter = 0.06;
            v.direct = 0.15;
            v.formants = {Formant{380.0 + 140.0 * build, 3.0, 1.0}, Formant{1000.0 + 200.0 * build, 4.0, 0.6},
                          Formant{2400.0, 5.0, 0.25}};
            return v;
        },
        51);
    add_reverb(out, 0.12, 0.4, 0.5);
    out.resize(length);
    return out;
}

Track make_wolf_bite() {
    const double length = 0.65;
    Track out(length);
    Rng rng(0xB17E);
    // A short snarl, the lunge, and the jaws clacking shut.
    voice(
        out, 0.0, 0.3,
        [](double t) {
            VoiceFrame v;
            v.f0 = ramp(t, {0.0, 0.15, 0.3}, {150.0, 210.0, 170.0});
            v.amp = swell(t, 0.3, 0.03, 0.08);
            v.buzz = 1.0;
            v.breath = 0.4;
            v.rough = 0.6;
            v.jitter = 0.04;
            v.formants = {Formant{700.0, 3.0, 1.0}, Formant{1500.0, 4.0, 0.7}, Formant{2800.0, 5.0, 0.3}};
            return v;
        },
        61);
    // The lunge: the band sweeps by equal ratios from 500 to 2500 Hz, passing about 1118 Hz
    // halfway, and ends at 0.22 s, just as the jaws meet.
    noise(
        out, 0.06, 0.16, rng, Band::band, [](double t) { return 500.0 * std::pow(5.0, t / 0.16); }, 1.2,
        [](double t) { return 0.25 * bump(t, 0.16); });
    wood_knock(out, 0.22, 0.9, 2.2, rng);
    // A weaker second knock 25 ms later makes the shut jaws rattle instead of giving a single tap.
    wood_knock(out, 0.245, 0.45, 2.5, rng);
    noise(
        out, 0.22, 0.04, rng, Band::high, [](double) { return 3000.0; }, 0.7,
        [](double t) { return 0.6 * perc(t, 0.0003, 0.007); });
    add_reverb(out, 0.1, 0.3, 0.5);
    out.resize(length);
    return out;
}

Track make_wolf_alarm() {
    const double length = 1.9;
    Track out(length);
    Rng rng(0xA1A);
    // "Dun-dun... DAAN": the wolf has seen the farmer.
    for (double at : {0.0, 0.18}) {
        for (int note : {50, 62, 65, 69}) brass(out, at, midi_hz(note), 0.1, 0.35, 1.2);
        kick(out, at, 0.6);
    }
    int step = 0;
    // Six semitone steps starting 0.06 s apart, from 0.40 to 0.70 s, climb to note 74, which is
    // also the top of the chord that lands at 0.78 s.
    for (int note : {69, 70, 71, 72, 73, 74}) brass(out, 0.4 + 0.06 * step++, midi_hz(note), 0.045, 0.3, 1.0);
    // From 62 upwards the notes are three semitones apart, a diminished chord, which leaves the
    // alarm tense and unresolved.
    for (int note : {50, 62, 65, 68, 71, 74}) brass(out, 0.78, midi_hz(note), 0.5, 0.3, 1.3);
    kick(out, 0.78, 0.8);
    noise(
        out, 0.78, 1.0, rng, Band::high, [](double) { return 5000.0; }, 0.5,
        [](double t) { return 0.12 * perc(t, 0.003, 0.3); });
    add_reverb(out, 0.25, 0.6, 0.4);
    out.resize(length);
    return out;
}

Track make_wolf_yelp() {
    const double length = 1.05;
    Track out(length);
    Rng rng(0x1E1);
    // The trap bites, the wolf yelps twice and whimpers.
    metal_clank(out, 0.0, 0.45, 0.9, rng);
    yelp(out, 0.04, 0.2, 1150.0, 1.0, 71);
    yelp(out, 0.30, 0.2, 1100.0, 0.9, 72);
    // Lower, longer and about half as loud as the first yelp, this one serves as the whimper.
    yelp(out, 0.58, 0.32, 950.0, 0.55, 73);
    add_reverb(out, 0.15, 0.4, 0.5);
    out.resize(length);
    return out;
}

Track make_wolf_death() {
    const double length = 1.1;
    Track out(length);
    // A last yelp falling into a whine, then the thud of the wolf going down.
    yelp(out, 0.0, 0.28, 1050.0, 1.0, 91);
    // Overlaps the yelp's last 0.06 s and starts at 520 Hz, close to the 504 Hz the yelp ends on,
    // so the cry runs on without a gap.
    howl(out, 0.22, 0.6, 520.0, 0.45, 92);
    Rng rng(0xDEAD);
    wood_knock(out, 0.78, 0.6, 0.45, rng);
    add_reverb(out, 0.18, 0.45, 0.5);
    out.resize(length);
    return out;
}

Track make_wolf_howl() {
    const double length = 3.2;
    Track out(length);
    // One wolf howls, a second answers from further away.
    howl(out, 0.0, 2.5, 300.0, 1.0, 81);
    // Distance comes from the lower level, 0.35 against 1.0. The higher base and later peak (about
    // 1.76 s against 1.4 s) keep the two wolves apart to the ear.
    howl(out, 0.7, 1.9, 350.0, 0.35, 82);
    add_reverb(out, 0.35, 0.8, 0.4, 3.0);
    out.resize(length);
    return out;
}

}  // namespace synth
