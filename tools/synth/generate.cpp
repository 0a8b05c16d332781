/*
 * Renders the catalogue in parallel and writes one file per clip. Workers draw indices from a
 * shared counter until it passes the end, and failures are printed only after all have finished,
 * in catalogue order.
 */
#include "generate.hpp"

#include <algorithm>
#include <atomic>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "clips.hpp"
#include "wav_file.hpp"

namespace synth {
namespace {

// Renders and writes one clip; returns an empty string or what went wrong.
std::string write_one(const std::filesystem::path& audio_dir, const Clip& clip) {
    const std::filesystem::path file = audio_dir / clip.path;
    std::error_code ec;
    // Several workers may ask for the same folder; one that already exists is not an error.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) return "cannot create folder " + file.parent_path().string() + ": " + ec.message();
    const std::string error = write_wav(file, render(clip));
    return error.empty() ? error : file.string() + ": " + error;
}

}  // namespace

int write_clips(const std::filesystem::path& audio_dir, unsigned jobs, std::ostream& errors) {
    const std::span<const Clip> all = clips();
    std::vector<std::string> failures(all.size());
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
        // The atomic increment gives each index to one worker, which alone writes that slot, so no
        // lock is needed.
        for (std::size_t i = next++; i < all.size(); i = next++) failures[i] = write_one(audio_dir, all[i]);
    };
    const unsigned count = std::clamp<unsigned>(jobs, 1, static_cast<unsigned>(all.size()));
    std::vector<std::jthread> pool;
    // Starts at 1 because the calling thread works too.
    for (unsigned k = 1; k < count; ++k) pool.emplace_back(worker);
    worker();
    pool.clear();  // joins

    int problems = 0;
    for (const std::string& f : failures) {
        if (f.empty()) continue;
        errors << "barnguard-synth: " << f << "\n";
        ++problems;
    }
    return problems;
}

}  // namespace synth
