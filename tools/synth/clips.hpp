#pragma once
#include <span>
#include <string_view>

#include "track.hpp"

namespace synth {

// How a clip is played: once, or repeated end to start by its audio source.
enum class Playback { once, loop };

// One clip of the game: where it goes below the Audio folder, how it is made and what it must look like.
struct Clip {
    std::string_view path;  // e.g. "MainEffect/gameClear.wav"
    Track (*make)();
    Playback playback;
    double peak;  // target peak, 0..1 of full scale
    double min_seconds, max_seconds;
};

// Every clip the game loads, in a fixed order.
std::span<const Clip> clips();

// The folders whose clips are matched to sound names: nothing else may sit in them.
std::span<const std::string_view> named_folders();

// Runs the recipe and finishes the clip: DC removed, edges faded (one-shots), peak normalised.
Track render(const Clip& clip);

}  // namespace synth
