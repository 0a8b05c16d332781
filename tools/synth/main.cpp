// barnguard-synth: makes the game's sound clips at build time, and checks clips already made.
#include <algorithm>
#include <charconv>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "checker.hpp"
#include "generate.hpp"

namespace {

// Turns the command line into one of two jobs, writing clips or checking them, and answers through
// the exit code: 0 for success or help, 1 when the job returns nonzero, 2 for a bad command line.
// Help and checking return early; the rest is read as an optional job count and exactly one
// folder.
constexpr const char* usage =
    "usage: barnguard-synth [--jobs N] AUDIO_DIR   write every clip below AUDIO_DIR\n"
    "       barnguard-synth --check AUDIO_DIR      verify the clips below AUDIO_DIR\n"
    "       barnguard-synth --help\n";

int bad_usage(std::string_view why) {
    std::cerr << "barnguard-synth: " << why << "\n" << usage;
    return 2;
}

bool parse_jobs(std::string_view text, unsigned& jobs) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
    // The whole text must be consumed, so "4x" is refused, as are "-1", "0" and numbers too big
    // for unsigned.
    return ec == std::errc{} && end == text.data() + text.size() && jobs > 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::cout << usage;
        return 0;
    }
    if (first == "--check") {
        if (argc != 3) return bad_usage("--check wants exactly one folder");
        return synth::check_clips(argv[2], std::cout) == 0 ? 0 : 1;
    }

    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    int at = 1;
    if (first == "--jobs") {
        if (argc < 3 || !parse_jobs(argv[2], jobs)) return bad_usage("--jobs wants a whole number above 0");
        at = 3;
    }
    // The folder must be the last argument: argc is 2 without --jobs and 4 with it.
    if (argc != at + 1) return bad_usage(argc == at ? "no output folder given" : "too many arguments");
    const std::string_view dir = argv[at];
    if (dir.empty() || dir.front() == '-') return bad_usage("unknown option '" + std::string(dir) + "'");
    return synth::write_clips(dir, jobs, std::cerr) == 0 ? 0 : 1;
}
