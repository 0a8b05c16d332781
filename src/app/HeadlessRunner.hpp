#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {
class World;
}

namespace app {

struct Options;
class ScriptDriver;
class Autoplay;
class FocusPause;
class ReplayDriver;

// Saves a picture of the world's canvas; false with a reason when it cannot.
using ScreenshotFn = std::function<bool(engine::World&, const std::string& path, std::string& error)>;

// Runs the world without a window at a fixed 60 frames per second of simulated real time, feeding
// the script and the autoplay player, taking the screenshot and stopping as the options say.
class HeadlessRunner {
public:
    static constexpr double frame_time = 1.0 / 60.0;
    static constexpr double default_seconds = 600;

    HeadlessRunner(engine::World& world, const Options& options, ScriptDriver* script, ScreenshotFn screenshot);
    // Runs to the end; returns false when the screenshot could not be saved.
    bool run();
    // Lets the autoplay player act before every frame; without --seconds the run ends with it.
    void set_autoplay(Autoplay* bot) { bot_ = bot; }
    // Pauses the stage after the script's "focus lost", as the window run does.
    void set_focus(FocusPause* focus) { focus_ = focus; }
    // Plays a recording; without --seconds the run ends with it.
    void set_replay(ReplayDriver* replay) { replay_ = replay; }
    const std::string& error() const { return error_; }

private:
    double end_time() const;
    bool should_stop(double t) const;
    bool take_screenshot();

    engine::World& world_;
    const Options& options_;
    ScriptDriver* script_;
    Autoplay* bot_ = nullptr;
    FocusPause* focus_ = nullptr;
    ReplayDriver* replay_ = nullptr;
    ScreenshotFn screenshot_;
    std::string error_;
};

}  // namespace app
