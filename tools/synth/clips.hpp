#pragma once
#include <span>
#include <string_view>
#include <vector>

#include "track.hpp"

namespace synth {

// How a clip is played: once, or repeated end to start by its audio source.
enum class Playback { once, loop };

// One clip of the game: where it goes below the Audio folder, how it is made and what it must look like.
struct Clip {
    std::string_view path;  // e.g. "MainEffect/gameClear.wav"
    Track (*make)();
    Playback playback;
    double loudness;  // dBFS: RMS of its loudest 300 ms (a loop: of the whole loop), unless the peak cap stops it
    double min_seconds, max_seconds;
};

// No clip peaks above this (-3.1 dBFS): every clip keeps 3 dB of headroom for the mix.
inline constexpr double peak_cap = 0.7;

// Every clip the game loads, in a fixed order.
std::span<const Clip> clips();

// The folders whose clips are matched to sound names: nothing else may sit in them.
std::span<const std::string_view> named_folders();

// RMS (0..1) of the loudest `window` seconds of `samples` (of all of them when shorter), in steps of 10 ms.
double loudest_rms(const std::vector<double>& samples, double window);

// Runs the recipe and finishes the clip: DC removed, edges faded (one-shots), and brought to its
// loudness, or to the peak cap when that comes first.
Track render(const Clip& clip);

}  // namespace synth
