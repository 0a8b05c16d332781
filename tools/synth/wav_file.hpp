#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace synth {

class Track;

// What a WAV file holds, as far as the game's clips care.
struct WavInfo {
    std::uint16_t format = 0;  // 1 = integer PCM
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0;
    std::uint16_t bits = 0;
    std::vector<std::int16_t> samples;  // only filled for 16-bit PCM
};

// Writes 16-bit PCM mono at the track's rate. Goes through a temporary file and a rename, so an
// interrupted build never leaves half a clip behind. Returns an empty string or the reason it failed.
std::string write_wav(const std::filesystem::path& path, const Track& track);

// Reads a RIFF/WAVE file. Returns an empty string or what is wrong with it.
std::string read_wav(const std::filesystem::path& path, WavInfo& info);

}  // namespace synth
