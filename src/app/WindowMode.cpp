#include "app/WindowMode.hpp"

#include <cstdio>

#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "app/RunSession.hpp"
#include "app/autoplay/Autoplay.hpp"
#include "present/MixerAudio.hpp"
#include "present/Screenshot.hpp"
#include "present/WindowRun.hpp"
#include "services/LocalAdService.hpp"

namespace app {

int run_window(const Options& o, const std::string& exe) {
    RunSession session(o);
    engine::World& world = session.world();
    world.set_audio(std::make_unique<present::MixerAudio>(world.log()));
    world.set_ads(std::make_unique<LocalAdService>(world));
    setup_world(world, o, exe);

    present::WindowOptions w;
    w.fullscreen = o.fullscreen;
    // The window plays a script too, and ends after --seconds when asked (the window test does both).
    auto* script = session.script();
    const double seconds = o.seconds.value_or(-1);
    // --autoplay plays in the window too, through the same input as the mouse, and ends with the bot.
    std::unique_ptr<Autoplay> bot = o.autoplay ? std::make_unique<Autoplay>(world) : nullptr;
    FocusPause& focus = session.focus();
    w.before_frame = [script, seconds, &world, &focus, b = bot.get()](double t) {
        if (script) script->before_frame(t);
        if (b) b->before_frame(t);
        focus.before_frame(world);
        if (seconds >= 0 && t >= seconds) world.device().quit();
        if (b && seconds < 0 && b->finished()) world.device().quit();
    };
    w.on_focus_lost = [&focus] { focus.lost(); };
    w.on_focus_gained = [&focus] { focus.gained(); };
    if (o.screenshot) {
        w.screenshot_path = *o.screenshot;
        w.screenshot_at = o.screenshot_at.value_or(0);
    }
    if (o.frame_stats) w.frame_stats_path = *o.frame_stats;
    int status = present::run_window(world, w);
    int finished = session.finish();
    return status != 0 ? status : finished;
}

ScreenshotFn screenshot_function() { return present::save_screenshot; }

}  // namespace app
