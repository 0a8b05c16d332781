#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/Options.hpp"
#include "app/Script.hpp"

namespace app {

// A recording that cannot be played: the message names the file and the fault (exit status 2,
// without the usage text).
class RecordingError : public UsageError {
public:
    using UsageError::UsageError;
};

// One frame of a recording that has lines: its number (from 1), its real time and the input the
// game received before it, in the order received. Frames without lines repeat the last time.
struct RecordedFrame {
    uint64_t number = 0;
    double delta = 0;
    std::vector<ScriptCommand> input;
};

// A recorded run: what the game was and started with, and every frame's input and length.
// The text form is a script (docs/replays.md); read_recording checks it whole.
struct Recording {
    std::string game_version;
    std::string asset_version;
    unsigned long long seed = 0;
    std::string ads;  // "local" (the house advert card) or "scripted" (answers as told)
    std::vector<SettingOverride> settings;
    std::vector<RecordedFrame> frames;
    uint64_t frame_count = 0;
};

// Reads a recording; a file cut off, damaged (its checksum does not match), or not a recording
// throws RecordingError naming the source and, where there is one, the line.
Recording read_recording(const std::string& text, const std::string& source);
// Refuses (RecordingError) a recording made by another game or asset version, naming both.
void check_versions(const Recording& r, const std::string& source);

// The checksum an end line carries: CRC-32 of every byte before it (the end line's own time and
// frame count too), as 8 hex digits.
std::string recording_checksum(const std::string& text);

// Setting keys and texts are written with %XX for spaces, '#', '%' and bytes outside printable
// ASCII, so that any value fits one word of a line.
std::string encode_word(const std::string& text);
std::string decode_word(const std::string& word);

// Times are written to the microsecond, rounded down, so a recording run as a script puts each
// line in the frame it was recorded in; numbers that a replay reads back exactly are written in
// full.
std::string time_text(double seconds);
std::string exact_text(double value);
std::string exact_text(float value);

}  // namespace app
