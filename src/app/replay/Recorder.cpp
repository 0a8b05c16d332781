/*
 * Turns what the engine's listeners report into timed lines of text. Each event waits in pending_
 * until the frame hook runs, which puts the frame's start time before it and hands the lines to
 * append(). That call keeps text_, the running checksum and the open file in step. The end line is
 * worked out from these without changing them, so the recording can be read out in the middle of a
 * run and still go on.
 */
#include "app/replay/Recorder.hpp"

#include <zlib.h>

#include "app/AssetVersion.hpp"
#include "app/FocusPause.hpp"
#include "app/Version.hpp"
#include "app/replay/Recording.hpp"
#include "engine/console.hpp"
#include "engine/scripted_ads.hpp"
#include "engine/settings_store.hpp"
#include "engine/world.hpp"

namespace app {
namespace {

const char* phase_word(engine::PointerPhase p) {
    switch (p) {
        case engine::PointerPhase::down: return "down";
        case engine::PointerPhase::move: return "move";
        case engine::PointerPhase::up: return "up";
    }
    return "move";
}

// An empty text setting is written without a last word, since encoding it would give nothing; the
// reader takes the missing word as an empty value. A number 3 under the key volume gives "0
// setting volume int 3".
std::string settings_lines(engine::SettingsStore& store) {
    std::string out;
    for (auto& e : store.entries()) {
        out += "0 setting " + encode_word(e.key);
        if (e.is_int) out += " int " + std::to_string(e.int_value) + "\n";
        else out += e.text_value.empty() ? " text\n" : " text " + encode_word(e.text_value) + "\n";
    }
    return out;
}

}  // namespace

Recorder::Recorder(engine::World& world, FocusPause* focus, unsigned long long seed, const std::string& ads)
    : world_(world), focus_(focus) {
    // This is zlib's starting value. It must be set before the first append(), which carries the
    // checksum on from it.
    crc_ = crc32(0L, Z_NULL, 0);
    append(std::string("# Barnguard recording: a script of what the game received, frame by frame.\n") +
           "# Play it again with: barnguard --replay FILE (docs/replays.md).\n" + "0 game " + game_version +
           "\n0 assets " + asset_version + "\n0 seed " + std::to_string(seed) + "\n0 ads " + ads + "\n" +
           settings_lines(world.settings()));
    world_.input().set_listener(this);
    world_.set_frame_hook([this](double& real_delta) { begin_frame(real_delta); });
    // What is told the game between frames is input; what runs inside a frame follows from it.
    world_.console().set_listener([this](const std::string& line) {
        if (!world_.in_frame()) note("console " + line + "\n");
    });
    // With any other advert service the cast gives null, and no ad lines are recorded.
    if (auto* ads_service = dynamic_cast<engine::ScriptedAdService*>(&world_.ads()))
        ads_service->set_listener([this](const char* answer) { note(std::string("ad ") + answer + "\n"); });
    if (focus_) focus_->set_listener([this](bool gained) { note(gained ? "focus gained\n" : "focus lost\n"); });
}

Recorder::~Recorder() {
    // The input is let go only if nobody else has taken the listener's place since. The hooks
    // below hold this object's address, so they must be cleared before it goes, and the world must
    // outlive the recorder.
    if (world_.input().listener() == this) world_.input().set_listener(nullptr);
    world_.set_frame_hook(nullptr);
    world_.console().set_listener(nullptr);
    if (auto* ads_service = dynamic_cast<engine::ScriptedAdService*>(&world_.ads())) ads_service->set_listener(nullptr);
    if (focus_) focus_->set_listener(nullptr);
    finish();
}

bool Recorder::write_to(const std::string& path, std::string& error) {
    file_.open(path, std::ios::binary | std::ios::trunc);
    if (!file_) {
        error = "cannot write the recording " + path;
        return false;
    }
    // What was recorded before the file was opened goes in first; from here on append() adds to
    // both. Lines still pending follow with the next frame.
    file_ << text_;
    file_.flush();
    return true;
}

void Recorder::finish() {
    // A second call does nothing, so the destructor may call this after the run has already ended
    // the file.
    if (!file_.is_open() || file_done_) return;
    file_ << end_line();
    file_.flush();
    file_.close();
    file_done_ = true;
}

void Recorder::append(const std::string& text) {
    text_ += text;
    // Carrying the checksum on piece by piece gives the same value as summing all of text_ at
    // once, so the end line needs no second pass.
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
    if (file_.is_open() && !file_done_) file_ << text;
}

// Each time line starts with the real time of the frame the line went into. A frame gets a line of
// its own when it has input or its length changes; headless runs, at one fixed length, stay short.
void Recorder::begin_frame(double real_delta) {
    // Frames without a line are counted too, so a gap in the numbers has a meaning: lines for
    // frames 1 and 5 say that 2 to 4 had no input and the length of frame 1.
    ++frames_;
    double start = world_.time().real_time;
    last_start_ = start;
    if (pending_.empty() && real_delta == last_delta_) return;
    last_delta_ = real_delta;
    std::string t = time_text(start) + " ";
    std::string lines = t + "frame " + std::to_string(frames_) + " " + exact_text(real_delta) + "\n";
    // Every note must end in a newline. Without one, find() gives npos, nl + 1 wraps round to 0
    // and the loop starts over for ever.
    for (size_t from = 0; from < pending_.size();) {
        size_t nl = pending_.find('\n', from);
        lines += t + pending_.substr(from, nl + 1 - from);
        from = nl + 1;
    }
    pending_.clear();
    append(lines);
    // A second's worth of frames at a time reaches the disk: a crash loses little.
    if (file_.is_open() && !file_done_ && frames_ % 60 == 0) file_.flush();
}

std::string Recorder::end_line() const {
    std::string line = time_text(last_start_) + " end " + std::to_string(frames_) + " ";
    // The checksum takes in the end line up to the space before the digits. It goes into a local,
    // as crc_ must go on covering text_ alone.
    unsigned long crc = crc32(crc_, reinterpret_cast<const Bytef*>(line.data()), static_cast<uInt>(line.size()));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lx", crc);
    return line + hex + "\n";
}

std::string Recorder::text() const { return text_ + end_line(); }

bool Recorder::save(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text();
    // Closing comes before the test, because a failed write may show only when the buffer is
    // flushed.
    out.close();
    if (!out) {
        error = "cannot write the recording " + path;
        return false;
    }
    return true;
}

void Recorder::on_pointer(const engine::PointerEvent& e) {
    note(std::string("pointer ") + phase_word(e.phase) + " " + std::to_string(e.id) + " " + exact_text(e.position.x) +
         " " + exact_text(e.position.y) + "\n");
}

void Recorder::on_key(const std::string& name, bool down) {
    note("key " + encode_word(name) + (down ? " down\n" : " up\n"));
}

void Recorder::on_move_axis(engine::vec2 axis) { note("axis " + exact_text(axis.x) + " " + exact_text(axis.y) + "\n"); }

}  // namespace app
