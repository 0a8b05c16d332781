#pragma once
#include <filesystem>
#include <ostream>

namespace synth {

// Verifies the clips written below `audio_dir`: each one present, 16-bit PCM mono at 44100 Hz,
// of a plausible length, audible, unclipped, without a click at its ends (or a seam, for loops),
// and no stray files in the named folders. Prints one line per clip; returns the number of problems.
int check_clips(const std::filesystem::path& audio_dir, std::ostream& report);

}  // namespace synth
