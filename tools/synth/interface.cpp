// The interface's taps and the little jingles of the stage: its start, the key, the door and the
// roulette.
#include <cmath>

#include "instruments.hpp"
#include "oscillator.hpp"
#include "recipes.hpp"
#include "reverb.hpp"
#include "rng.hpp"

namespace synth {

Track make_ui_tap() {
    const double length = 0.12;
    Track out(length);
    Rng rng(0x7A9);
    // A soft wooden "tock" with a touch of click on top: heard, never tiring.
    mode(out, 0.0, 1250.0, 0.8, 0.035, 0.0005);
    mode(out, 0.0, 625.0, 0.35, 0.03, 0.001);
    mode(out, 0.0, 2900.0, 0.25, 0.012, 0.0003);
    noise(
        out, 0.0, 0.01, rng, Band::band, [](double) { return 4200.0; }, 1.2,
        [](double t) { return 0.3 * std::exp(-t / 0.002); });
    out.resize(length);
    return out;
}

Track make_roulette_tick() {
    const double length = 0.07;
    Track out(length);
    Rng rng(0x71C);
    // The wheel's peg flicking the pointer.
    noise(
        out, 0.0, 0.02, rng, Band::band, [](double) { return 3600.0; }, 2.0,
        [](double t) { return 0.8 * std::exp(-t / 0.003); });
    mode(out, 0.0, 1900.0, 0.5, 0.012, 0.0003);
    out.resize(length);
    return out;
}

Track make_roulette_prize() {
    const double length = 1.3;
    Track out(length);
    // "Ding-ding-ding-DING!" up the major chord, with a sparkle.
    const int notes[] = {79, 84, 88, 91};
    for (int i = 0; i < 4; ++i) bell(out, 0.09 * i, midi_hz(notes[i]), i == 3 ? 0.7 : 0.5, i == 3 ? 0.8 : 0.3);
    for (int note : {72, 76, 79}) marimba(out, 0.27, midi_hz(note), 0.35);
    for (int i = 0; i < 5; ++i) bell(out, 0.32 + 0.05 * i, midi_hz(96 + 2 * i), 0.12, 0.2);
    add_reverb(out, 0.2, 0.5, 0.4);
    out.resize(length);
    return out;
}

Track make_key_bought() {
    const double length = 1.6;
    Track out(length);
    // A short fanfare: "ta-ta-TAA" on the brass, a bell for the key itself.
    brass(out, 0.00, midi_hz(72), 0.10, 0.5);
    brass(out, 0.13, midi_hz(72), 0.10, 0.5);
    brass(out, 0.26, midi_hz(79), 0.60, 0.6);
    for (int note : {64, 67, 72}) brass(out, 0.26, midi_hz(note), 0.60, 0.25, 0.7);
    bass(out, 0.26, midi_hz(48), 0.6, 0.4);
    kick(out, 0.26, 0.45);
    bell(out, 0.30, midi_hz(96), 0.3, 0.9);
    bell(out, 0.42, midi_hz(100), 0.2, 0.7);
    add_reverb(out, 0.25, 0.5, 0.4);
    out.resize(length);
    return out;
}

Track make_door_enter() {
    const double length = 1.0;
    Track out(length);
    Rng rng(0xD00);
    // The key turns (two clicks), the door creaks open.
    metal_clank(out, 0.0, 0.4, 2.2, rng);
    metal_clank(out, 0.09, 0.5, 1.8, rng);
    Oscillator creak;
    const std::size_t start = Track::index(0.18);
    for (std::size_t i = 0; i < Track::index(0.65); ++i) {
        const double t = static_cast<double>(i) / Track::rate;
        const double f = 180.0 + 140.0 * t + 25.0 * std::sin(6.2831853 * 7.0 * t);
        const double env = std::sin(3.14159265 * t / 0.65);
        out.add(start + i, 0.25 * env * (creak.saw(f) * 0.6 + creak.sine(2.01 * f) * 0.4));
    }
    wood_knock(out, 0.82, 0.5, 0.7, rng);
    add_reverb(out, 0.15, 0.4, 0.5);
    out.resize(length);
    return out;
}

Track make_stage_start() {
    const double length = 1.5;
    Track out(length);
    Rng rng(0x57A);
    // A rooster-like call on the lead and a marimba run: morning on the farm, off we go.
    const int run[] = {67, 71, 74, 79};
    for (int i = 0; i < 4; ++i) marimba(out, 0.07 * i, midi_hz(run[i]), 0.55);
    lead(out, 0.32, midi_hz(83), 0.16, 0.45);
    lead(out, 0.50, midi_hz(86), 0.55, 0.5);
    bass(out, 0.32, midi_hz(43), 0.7, 0.4);
    shaker(out, 0.32, 0.25, rng);
    shaker(out, 0.50, 0.2, rng);
    add_reverb(out, 0.2, 0.5, 0.4);
    out.resize(length);
    return out;
}

}  // namespace synth
