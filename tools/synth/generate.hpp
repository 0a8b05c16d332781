#pragma once
#include <filesystem>
#include <ostream>

namespace synth {

// Renders every clip and writes it below `audio_dir` (MainEffect/, House/, Wolf/, Music/), spreading
// the clips over `jobs` threads. Each clip depends on its own fixed seeds only, so the bytes do not
// depend on the thread count or the order. Reports failures to `errors`; returns their number.
int write_clips(const std::filesystem::path& audio_dir, unsigned jobs, std::ostream& errors);

}  // namespace synth
