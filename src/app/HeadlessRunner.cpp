/*
 * Steps the world through simulated time until a quit request, the end of the autoplay game or the
 * recording, or a time limit stops it. Each pass first asks whether to stop, then lets the replay,
 * script, autoplay player and focus pause act, and only then runs the frame. The picture is taken
 * once, at its set time inside the loop or after the last frame.
 */
#include "app/HeadlessRunner.hpp"

#include "app/FocusPause.hpp"
#include "app/Options.hpp"
#include "app/ScriptDriver.hpp"
#include "app/autoplay/Autoplay.hpp"
#include "app/replay/ReplayDriver.hpp"
#include "engine/world.hpp"

namespace app {

HeadlessRunner::HeadlessRunner(engine::World& world, const Options& options, ScriptDriver* script,
                               ScreenshotFn screenshot)
    : world_(world), options_(options), script_(script), screenshot_(std::move(screenshot)) {}

double HeadlessRunner::end_time() const {
    if (options_.seconds) return *options_.seconds;
    if (bot_) return default_seconds;  // or sooner, when the bot is done
    // Until the script ends: its last command gets one frame to take effect.
    if (script_) return script_->last_time() + 2 * frame_time;
    return default_seconds;
}

bool HeadlessRunner::should_stop(double t) const {
    if (world_.device().quit_requested) return true;
    if (bot_ && !options_.seconds && bot_->finished()) return true;
    // Returns either way, so the 600-second default does not cut a recording short; with --seconds
    // the time test below decides instead.
    if (replay_ && !options_.seconds) return replay_->finished();
    // The slack absorbs rounding in t: --seconds 1 stops at n = 60, after the frames 0 to 59.
    return t >= end_time() - 1e-9;
}

bool HeadlessRunner::run() {
    const bool wants_shot = options_.screenshot.has_value();
    // Without --at this stays negative, which leaves the picture to the code after the loop.
    const double shot_at = options_.screenshot_at.value_or(-1);
    bool shot_taken = false, ok = true;
    for (unsigned long long n = 0;; ++n) {
        // No drift over long runs; a replay's frames have the lengths recorded.
        double t = replay_ ? world_.time().real_time : static_cast<double>(n) * frame_time;
        if (should_stop(t)) break;
        if (replay_) replay_->before_frame();
        if (script_) script_->before_frame(t);
        if (bot_) bot_->before_frame(t);
        if (focus_) focus_->before_frame(world_);
        world_.frame(frame_time);
        if (wants_shot && !shot_taken && shot_at >= 0 && world_.time().real_time >= shot_at - 1e-9) {
            ok = take_screenshot();
            shot_taken = true;
        }
    }
    // Also serves an --at that lies beyond the end of the run.
    if (wants_shot && !shot_taken) ok = take_screenshot();
    return ok;
}

bool HeadlessRunner::take_screenshot() {
    if (!screenshot_) {
        error_ = "screenshots are not available in this build";
        return false;
    }
    std::string why;
    if (screenshot_(world_, *options_.screenshot, why)) return true;
    error_ = "cannot save the screenshot " + *options_.screenshot + ": " + why;
    return false;
}

}  // namespace app
