#pragma once
#include <cstdint>
#include <string>

#include "app/replay/Recording.hpp"

namespace engine {
class World;
}

namespace app {

class FocusPause;

// Plays a recording back into a world through the same input path it was recorded from: before
// each frame the frame's input goes to the engine's input, its console commands and advert
// answers to the console and the advert service, its focus changes to the focus pause; the world's
// frame hook gives each frame its recorded length. The world must have been set up with the
// recording's seed, settings and advert service (replay_options, replay_ads).
class ReplayDriver {
public:
    ReplayDriver(engine::World& world, Recording recording, FocusPause* focus);
    ~ReplayDriver();
    ReplayDriver(const ReplayDriver&) = delete;
    ReplayDriver& operator=(const ReplayDriver&) = delete;

    // Before each frame (where a script would run): hands in the next frame's input.
    void before_frame();
    // Every recorded frame has run.
    bool finished() const;
    // The frame about to run is the last recorded one (a window runs the frame it quits in).
    bool at_last_frame() const;
    const Recording& recording() const { return recording_; }

private:
    void run(const ScriptCommand& c);

    engine::World& world_;
    Recording recording_;
    FocusPause* focus_;
    size_t next_ = 0;  // the next recorded frame with lines
    double delta_ = 1.0 / 60;
};

// The options of a replay run: the recording's seed and settings in a store of its own, so that a
// replay never touches the player's saves. Throws UsageError for options a replay cannot take.
void apply_replay_options(Options& options, const Recording& recording);
// Reads a recording file whole and checks that this game made it (UsageError otherwise).
Recording load_replay(const std::string& path);

}  // namespace app
