/*
 * Reads the rendered clips back from disk and measures their samples, so the files themselves are
 * judged and not the tracks in memory. check_clips walks the catalogue in order, hands each file
 * that can be read to judge, and then lets check_strays look the other way, from the folders to
 * the catalogue. Findings go to the report as they turn up, and their count is the return value.
 * The limits come from the same clip table and peak cap that render works to, so a change there
 * moves both sides.
 */
#include "checker.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "clips.hpp"
#include "track.hpp"
#include "wav_file.hpp"

namespace synth {
namespace {

constexpr int full_scale = 32767;

// Zero has no logarithm, so silence prints as -999 instead of minus infinity. A ratio of 0.7 gives
// -3.1.
double db(double ratio) { return ratio > 0.0 ? 20.0 * std::log10(ratio) : -999.0; }

// Three doubles are passed whatever fmt uses, and printf ignores the surplus, so callers pad with
// 0. Each conversion in fmt must be one for a double, and text beyond 127 characters is cut off.
std::string format(const char* fmt, double a, double b, double c) {
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, a, b, c);
    return buf;
}

// Everything wrong with one clip's samples; empty when it is fine.
std::vector<std::string> judge(const Clip& clip, const WavInfo& wav, std::string& summary) {
    std::vector<std::string> faults;
    if (wav.format != 1) faults.push_back("not integer PCM (format " + std::to_string(wav.format) + ")");
    if (wav.channels != 1) faults.push_back(std::to_string(wav.channels) + " channels, want mono");
    if (wav.sample_rate != Track::rate) faults.push_back(std::to_string(wav.sample_rate) + " Hz, want 44100");
    if (wav.bits != 16) faults.push_back(std::to_string(wav.bits) + " bits, want 16");
    // The measurements below assume 16-bit mono at Track::rate, so a wrong format ends here, with
    // the summary left empty.
    if (!faults.empty()) return faults;

    const std::vector<std::int16_t>& s = wav.samples;
    const double seconds = static_cast<double>(s.size()) / Track::rate;
    if (seconds < clip.min_seconds || seconds > clip.max_seconds)
        faults.push_back(format("%.3f s long, want %.1f to %.1f s", seconds, clip.min_seconds, clip.max_seconds));
    // Neighbouring samples are compared below and size() - 1 is a divisor, so at least two samples
    // are needed.
    if (s.size() < 2) {
        faults.push_back("no samples");
        return faults;
    }

    int peak = 0;
    std::size_t clipped = 0;
    double energy = 0.0, step_energy = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Widened to int first, because 32768, the magnitude of the lowest sample, does not fit in
        // 16 bits. It counts as clipped too.
        const int v = std::abs(static_cast<int>(s[i]));
        peak = std::max(peak, v);
        if (v >= full_scale) ++clipped;
        energy += static_cast<double>(s[i]) * s[i];
        if (i > 0) {
            const double d = static_cast<double>(s[i]) - s[i - 1];
            step_energy += d * d;
        }
    }
    const double rms = std::sqrt(energy / s.size()) / full_scale;
    const double peak_ratio = static_cast<double>(peak) / full_scale;
    std::vector<double> values(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) values[i] = static_cast<double>(s[i]) / full_scale;
    // The window matches the one render levels with: the whole of a loop, 300 ms of a one-shot.
    const double loud = loudest_rms(values, clip.playback == Playback::loop ? seconds : 0.3);
    summary = format("%6.2f s  peak %5.1f dBFS  rms %5.1f dBFS", seconds, db(peak_ratio), db(rms)) +
              format("  loudest 300 ms %5.1f dBFS", db(loud), 0, 0);

    if (peak_ratio < 0.1 || rms < 0.01) faults.push_back("nearly silent");
    if (clipped > 0) faults.push_back(std::to_string(clipped) + " samples at full scale (clipping)");
    // One 16-bit step of tolerance covers rounding on writing. The cap is 22936.9 in sample units,
    // so a peak of 22937 passes and 22938 fails.
    if (peak_ratio > peak_cap + 1.0 / full_scale)
        faults.push_back(
            format("peaks at %.1f dBFS: less than %.1f dB of headroom for the mix", db(peak_ratio), -db(peak_cap), 0));

    if (clip.playback == Playback::once) {
        // Integer division gives 327, about one percent of full scale.
        const int edge_limit = full_scale / 100;
        if (std::abs(s.front()) > edge_limit || std::abs(s.back()) > edge_limit)
            faults.push_back("does not start and end near zero (click)");
    } else {
        // The jump from the last sample back to the first must look like any other step of the clip.
        const double typical = std::sqrt(step_energy / (s.size() - 1));
        const double seam = std::fabs(static_cast<double>(s.front()) - s.back());
        // The limit scales with the clip's own RMS step, so a lively loop may jump further than a
        // soft one: a typical step of 100 allows 602. The added 2 leaves room for rounding when
        // the steps are close to zero.
        if (seam > 6.0 * typical + 2.0)
            faults.push_back(
                format("loop seam jumps by %.0f (typical step %.0f, limit %.0f)", seam, typical, 6.0 * typical + 2.0));
    }
    return faults;
}

int check_strays(const std::filesystem::path& audio_dir, std::ostream& report) {
    std::set<std::string> expected;
    for (const Clip& c : clips()) expected.insert(std::string(c.path));
    int problems = 0;
    for (std::string_view folder : named_folders()) {
        std::error_code ec;
        std::filesystem::directory_iterator it(audio_dir / folder, ec), end;
        if (ec) continue;  // already reported as missing clips
        for (; it != end; it.increment(ec)) {
            // Joined with a plain slash to compare equal to the catalogue's paths. The search does
            // not descend, so a subfolder counts as one stray under its own name.
            const std::string rel = std::string(folder) + "/" + it->path().filename().string();
            if (!expected.count(rel)) {
                report << "FAIL " << rel << ": not a sound of the game; it would be matched to no sound name\n";
                ++problems;
            }
        }
    }
    return problems;
}

}  // namespace

int check_clips(const std::filesystem::path& audio_dir, std::ostream& report) {
    int problems = 0;
    for (const Clip& clip : clips()) {
        const std::filesystem::path file = audio_dir / clip.path;
        WavInfo wav;
        const std::string error = read_wav(file, wav);
        if (!error.empty()) {
            report << "FAIL " << clip.path << ": " << error << "\n";
            ++problems;
            continue;
        }
        std::string summary;
        const std::vector<std::string> faults = judge(clip, wav, summary);
        if (faults.empty()) {
            report << "ok   " << clip.path << "  " << summary << "\n";
            continue;
        }
        for (const std::string& f : faults) report << "FAIL " << clip.path << ": " << f << "\n";
        // Each fault counts, not each clip: a single sample at full scale adds two, one for
        // clipping and one for headroom.
        problems += static_cast<int>(faults.size());
    }
    problems += check_strays(audio_dir, report);
    if (problems == 0) report << "all " << clips().size() << " clips ok in " << audio_dir.string() << "\n";
    else report << problems << " problem(s) in " << audio_dir.string() << "\n";
    return problems;
}

}  // namespace synth
