#pragma once
#include <array>
#include <cstdint>
#include <functional>

namespace synth {

class Rng;
class Track;

// The instruments and sound sources the clips are built from. Each renders one event into `out`
// starting at `at` seconds; amplitudes are relative, the clip is normalised at the end.

// A decaying sine: one mode of a struck bar, bell, plank or coin.
void mode(Track& out, double at, double hz, double amp, double decay, double attack = 0.001);
// Glockenspiel / music-box bar.
void bell(Track& out, double at, double hz, double amp, double decay = 0.6);
// Soft wooden mallet bar, tuned 1 : 4 : 10 like a marimba.
void marimba(Track& out, double at, double hz, double amp);
// Plucked string (Karplus-Strong); `ring` is the time to fall by 60 dB, `bright` 0..1.
void pluck(Track& out, double at, double hz, double amp, double length, double ring, double bright, std::uint64_t seed);
// Two detuned saws through a swelling low-pass: a friendly brass section.
void brass(Track& out, double at, double hz, double gate, double amp, double bright = 1.0);
// Muted trombone with a "wah" on every note, sliding down by `droop` semitones at the end.
void trombone(Track& out, double at, double hz, double gate, double amp, double droop);
// Ocarina-like lead with delayed vibrato.
void lead(Track& out, double at, double hz, double gate, double amp);
// Round plucked bass.
void bass(Track& out, double at, double hz, double gate, double amp);
// Warm slow pad note.
void pad(Track& out, double at, double hz, double gate, double amp);

void kick(Track& out, double at, double amp);
void snare(Track& out, double at, double amp, Rng& rng);
void hat(Track& out, double at, double amp, Rng& rng, double decay = 0.03);
void shaker(Track& out, double at, double amp, Rng& rng);

enum class Band { low, band, high };
// Noise through a state-variable filter whose cutoff and gain follow curves of time.
void noise(Track& out, double at, double length, Rng& rng, Band band, const std::function<double(double)>& cutoff,
           double q, const std::function<double(double)>& gain);

// A coin: a short ring that jumps up a fourth and rings on.
void coin(Track& out, double at, double hz, double amp, Rng& rng);
// A hammer or axe hitting wood; `pitch` scales the plank's modes.
void wood_knock(Track& out, double at, double amp, double pitch, Rng& rng);
// Steel jaws or springs striking; `pitch` scales the modes.
void metal_clank(Track& out, double at, double amp, double pitch, Rng& rng);

// Voice model for the animals: a glottal source (buzzy saw or nearly pure tone) through three
// formants, with breath noise, pitch jitter and roughness. The path gives every parameter over time.
struct Formant {
    double hz = 500.0;
    double q = 5.0;
    double gain = 1.0;
};
struct VoiceFrame {
    double f0 = 200.0;
    double amp = 1.0;
    double buzz = 1.0;    // 1: sawtooth source, 0: nearly pure tone
    double breath = 0.0;  // noise level beside the source
    double rough = 0.0;   // depth of random amplitude flutter
    double jitter = 0.0;  // depth of random pitch wobble, relative
    double direct = 0.0;  // unfiltered source level
    std::array<Formant, 3> formants{};
};
using VoicePath = std::function<VoiceFrame(double t)>;
void voice(Track& out, double at, double length, const VoicePath& path, std::uint64_t seed);

}  // namespace synth
