#pragma once
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/input.hpp"

namespace engine {
class World;
}

namespace app {

class FocusPause;

// Records a run as it is played: every input the engine receives (pointers in canvas pixels, key
// edges, the move axis), the console commands and advert answers given between frames, the focus
// changes, and the length of every frame, each under the frame it went into; ahead of them the
// game and asset versions, the seed, the advert service and the settings at start. The same for
// every platform: whatever feeds the world's input is heard here, and the world's frame hook gives
// the frames. See docs/replays.md.
//
// Create it once the settings store is open and before the first scene starts.
class Recorder : public engine::InputListener {
public:
    // `ads` is "local" or "scripted": which advert service the run has.
    Recorder(engine::World& world, FocusPause* focus, unsigned long long seed, const std::string& ads);
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Writes the recording to this file as the run goes (a run that dies leaves all but its last
    // frames); false with the reason when the file cannot be written.
    bool write_to(const std::string& path, std::string& error);
    // Ends the file with the end line. Later frames are still kept for text() and save().
    void finish();

    // The whole recording so far, with its end line: a replay of it plays up to the last frame
    // run. The browser page saves this; F9 saves it under a name of its own.
    std::string text() const;
    bool save(const std::string& path, std::string& error) const;
    uint64_t frames() const { return frames_; }

    // engine::InputListener
    void on_pointer(const engine::PointerEvent& e) override;
    void on_key(const std::string& name, bool down) override;
    void on_move_axis(engine::vec2 axis) override;

private:
    void begin_frame(double real_delta);
    void note(const std::string& line) { pending_ += line; }
    void append(const std::string& text);
    std::string end_line() const;

    engine::World& world_;
    FocusPause* focus_;
    std::string pending_;    // lines for the frame that runs next
    std::string text_;       // everything written so far
    unsigned long crc_ = 0;  // of text_
    uint64_t frames_ = 0;
    double last_delta_ = -1;
    double last_start_ = 0;
    std::ofstream file_;
    bool file_done_ = false;
};

}  // namespace app
