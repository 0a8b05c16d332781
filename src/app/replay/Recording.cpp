/*
 * Reads a recording's text back into a Recording and holds the text forms for words, times and
 * numbers that the recorder writes with. read_recording() first proves the raw text whole by its
 * end line, then parses it, puts the lines back in written order and feeds them one by one to
 * RecordingReader. The reader fills in the header fields and hangs each input on the latest frame
 * line, and its finish() checks that nothing needed is missing. Versions are not compared on the
 * way; check_versions() is a call of its own.
 */
#include "app/replay/Recording.hpp"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/AssetVersion.hpp"
#include "app/Version.hpp"

namespace app {
namespace {

bool is_header(const std::string& verb) {
    return verb == "game" || verb == "assets" || verb == "seed" || verb == "ads" || verb == "setting";
}

// What a frame may hold: the input the engine received, and what the game was told between frames.
bool is_frame_input(const ScriptCommand& c) {
    if (c.verb == "key") return c.args.size() == 2;  // a bare key is a script's press and release
    return c.verb == "pointer" || c.verb == "axis" || c.verb == "focus" || c.verb == "console" || c.verb == "ad";
}

// Counts newlines, so a last line that was cut off is not included; the message about a cut adds
// one for it.
int line_count(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// Checks that the text is whole: ends with a newline and an end line whose checksum matches.
// Returns the end line's frame count.
uint64_t check_whole(const std::string& text, const std::string& source) {
    if (text.empty()) throw RecordingError(source + ": is empty, not a recording");
    if (text.back() != '\n')
        throw RecordingError(source + ": is cut off in the middle of line " + std::to_string(line_count(text) + 1) +
                             " (the game stopped while writing it)");
    // The search starts before the closing newline, so it finds the end of the line above. In
    // "a\nb\n" it starts at 2, finds 1, and the last line begins at 2. With a single line nothing
    // is found and the whole text is that line.
    size_t last = text.rfind('\n', text.size() - 2);
    size_t start = last == std::string::npos ? 0 : last + 1;
    std::string last_line = text.substr(start);
    std::vector<ScriptCommand> end;
    try {
        // A line that does not parse leaves the list empty, and the test below then reports it in
        // a recording's own terms.
        end = parse_script(last_line, source);
    } catch (const UsageError&) {}
    if (end.size() != 1 || end[0].verb != "end") {
        // A last line that still holds the word was probably an end line and is called damaged;
        // otherwise the recording simply stops there.
        if (last_line.find(" end ") != std::string::npos)
            throw RecordingError(source + ": its end line (line " + std::to_string(line_count(text)) + ") is damaged");
        throw RecordingError(source + ": is cut off after line " + std::to_string(line_count(text)) +
                             ": it has no end line (the game stopped before it finished the recording)");
    }
    // The checksum covers every byte before it, the frame count of the end line too.
    const std::string& written = end[0].args[1];
    // The last nine bytes are the eight hex digits and the newline; everything before them is
    // summed, just as the recorder did it.
    std::string sum = text.size() >= 9 ? recording_checksum(text.substr(0, text.size() - 9)) : "";
    // The digits must also stand exactly in those bytes, so an extra blank after them fails even
    // when the sum is right.
    if (text.compare(text.size() - 9, 8, written) != 0 || sum != written)
        throw RecordingError(source + ": is damaged: its end line gives the checksum " + written +
                             " but its lines make " + sum);
    return static_cast<uint64_t>(*parse_whole(end[0].args[0]));
}

class RecordingReader {
public:
    RecordingReader(std::string source, Recording& out) : source_(std::move(source)), r_(out) {}

    // Header and frame lines are sorted out first, so what is left must be input and needs a frame
    // to belong to. Input is moved out of c, which the caller should not use afterwards.
    void take(ScriptCommand& c) {
        if (c.verb == "end") return;
        if (is_header(c.verb)) return header(c);
        if (c.verb == "frame") return frame(c);
        if (r_.frames.empty()) fail(c, c.verb + " before the first frame line");
        if (!is_frame_input(c)) fail(c, "'" + c.verb + "' is a script's command, not recorded input");
        r_.frames.back().input.push_back(std::move(c));
    }

    // Called once all lines are taken. The texts count as missing when empty, but the seed needs
    // its own flag because 0 is a seed like any other.
    void finish(uint64_t frames) {
        auto missing = [&](bool has, const char* what) {
            if (!has) throw RecordingError(source_ + ": is not a recording: it has no " + what + " line");
        };
        missing(!r_.game_version.empty(), "game");
        missing(!r_.asset_version.empty(), "assets");
        missing(seen_seed_, "seed");
        missing(!r_.ads.empty(), "ads");
        // The end line may count more frames than have lines: with the last line at frame 40 and a
        // count of 100, the other 60 had nothing new to tell. Fewer is a contradiction.
        if (!r_.frames.empty() && r_.frames.back().number > frames)
            throw RecordingError(source_ + ": its end line counts " + std::to_string(frames) + " frames, but frame " +
                                 std::to_string(r_.frames.back().number) + " has lines");
        r_.frame_count = frames;
    }

private:
    [[noreturn]] void fail(const ScriptCommand& c, const std::string& why) const {
        throw RecordingError(source_ + ":" + std::to_string(c.line) + ": " + why);
    }

    void header(const ScriptCommand& c) {
        // Header lines describe the run at its start, so one that follows a frame is refused.
        if (!r_.frames.empty()) fail(c, c.verb + " after the first frame line");
        auto once = [&](bool taken) {
            if (taken) fail(c, "a second " + c.verb + " line");
        };
        if (c.verb == "game") {
            once(!r_.game_version.empty());
            r_.game_version = c.args[0];
        } else if (c.verb == "assets") {
            once(!r_.asset_version.empty());
            r_.asset_version = c.args[0];
        } else if (c.verb == "seed") {
            once(seen_seed_);
            seen_seed_ = true;
            r_.seed = static_cast<unsigned long long>(*parse_whole(c.args[0]));
        } else if (c.verb == "ads") {
            once(!r_.ads.empty());
            r_.ads = c.args[0];
        } else {
            // Settings may come many times, unlike the other header lines, and are kept in the
            // order written.
            SettingOverride s;
            s.key = decode_word(c.args[0]);
            s.is_int = c.args[1] == "int";
            if (s.is_int) s.int_value = static_cast<int>(*parse_whole(c.args[2]));
            else s.value = c.args.size() == 3 ? decode_word(c.args[2]) : "";
            r_.settings.push_back(std::move(s));
        }
    }

    void frame(const ScriptCommand& c) {
        auto n = static_cast<uint64_t>(*parse_whole(c.args[0]));
        // Numbers may skip, as quiet frames get no line, but must rise; a repeated or earlier one
        // is refused.
        if (!r_.frames.empty() && n <= r_.frames.back().number)
            fail(c, "frame " + std::to_string(n) + " after frame " + std::to_string(r_.frames.back().number));
        r_.frames.push_back({n, *parse_number(c.args[1]), {}});
    }

    std::string source_;
    Recording& r_;
    bool seen_seed_ = false;
};

}  // namespace

std::string recording_checksum(const std::string& text) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const auto* bytes = reinterpret_cast<const Bytef*>(text.data());
    for (size_t done = 0; done < text.size();) {
        // zlib takes the length as a uInt, which can be narrower than size_t, so a long text is
        // summed in pieces of at most 2^30 bytes, each going on from the last sum.
        auto n = static_cast<uInt>(std::min<size_t>(text.size() - done, 1u << 30));
        crc = crc32(crc, bytes + done, n);
        done += n;
    }
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", static_cast<unsigned long>(crc));
    return hex;
}

Recording read_recording(const std::string& text, const std::string& source) {
    // The whole text is checked before it is parsed, so damage is reported as damage and not as
    // some odd command.
    uint64_t frames = check_whole(text, source);
    std::vector<ScriptCommand> commands;
    try {
        commands = parse_script(text, source);
    } catch (const UsageError& e) { throw RecordingError(e.what()); }
    // The script reader orders lines by time; a recording is read in the order it was written.
    std::stable_sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.line < b.line; });
    Recording r;
    RecordingReader reader(source, r);
    for (auto& c : commands) reader.take(c);
    reader.finish(frames);
    return r;
}

void check_versions(const Recording& r, const std::string& source) {
    if (r.game_version == game_version && r.asset_version == asset_version) return;
    throw RecordingError(source + ": was made by barnguard " + r.game_version + " with assets " + r.asset_version +
                         "; this is barnguard " + game_version + " with assets " + asset_version +
                         ", and a replay plays only in the game that made it");
}

// Makes any text a single word of a script line. Blanks, control characters, bytes from 0x7f up,
// '#' and '%' become '%' and two hex digits: "a b" gives "a%20b". Coding '%' itself lets
// decode_word() give back the same bytes.
std::string encode_word(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Unsigned matters here: a negative char shifted right would index outside the hex digits.
    for (unsigned char ch : text) {
        if (ch > ' ' && ch < 0x7f && ch != '#' && ch != '%') {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 15];
        }
    }
    return out;
}

std::string decode_word(const std::string& word) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < word.size(); ++i) {
        int hi = 0, lo = 0;
        // Both digits must be there and valid, or only the '%' is copied and reading goes on
        // behind it: "%41" gives "A", while "50%" and "%4" stay as they are.
        if (word[i] == '%' && i + 2 < word.size() && (hi = digit(word[i + 1])) >= 0 && (lo = digit(word[i + 2])) >= 0) {
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += word[i];  // a stray '%' stands for itself
        }
    }
    return out;
}

std::string time_text(double seconds) {
    char buf[32];
    // Rounding down to the microsecond keeps the text from naming a moment after the frame's
    // start, as rounding to nearest could: 0.0166669 becomes 0.016666.
    std::snprintf(buf, sizeof buf, "%.6f", std::floor(seconds * 1e6) / 1e6);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    // The zeros are stripped no further than the point, so 10.000000 ends as 10 and not as 1.
    if (s.back() == '.') s.pop_back();
    return s;
}

// Seventeen significant digits are enough for any finite double to read back as the very same
// value, so a replayed frame length does not drift. 0.1 is written as 0.10000000000000001.
std::string exact_text(double value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}

// A float needs only nine digits for the same promise; 0.1f is written as 0.100000001.
std::string exact_text(float value) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    return buf;
}

}  // namespace app
