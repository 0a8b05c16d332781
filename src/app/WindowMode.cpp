#include "app/WindowMode.hpp"

#include <cstdio>

#include "app/Options.hpp"
#include "app/RunSession.hpp"
#include "app/autoplay/Autoplay.hpp"
#include "app/replay/Recorder.hpp"
#include "app/replay/ReplayDriver.hpp"
#include "app/replay/ReplayFiles.hpp"
#include "present/MixerAudio.hpp"
#include "present/Screenshot.hpp"
#include "present/WindowRun.hpp"
#include "services/LocalAdService.hpp"

namespace app {
namespace {

// A played session: the script, the autoplay bot and the focus pause before each frame, F9 saves
// the replay so far.
void play_session(RunSession& session, const Options& o, present::WindowOptions& w, Autoplay* bot,
                  ReplayFiles* files) {
    engine::World& world = session.world();
    auto* script = session.script();
    const double seconds = o.seconds.value_or(-1);
    FocusPause& focus = session.focus();
    w.before_frame = [script, seconds, &world, &focus, bot, files](double t) {
        if (files && world.input().key_pressed("f9")) files->save_stage_replay();
        if (script) script->before_frame(t);
        if (bot) bot->before_frame(t);
        focus.before_frame(world);
        if (seconds >= 0 && t >= seconds) world.device().quit();
        if (bot && seconds < 0 && bot->finished()) world.device().quit();
    };
    w.on_focus_lost = [&focus] { focus.lost(); };
    w.on_focus_gained = [&focus] { focus.gained(); };
}

// A recording watched: its input only (the window's own is left out), ending with it.
void watch_replay(RunSession& session, const Options& o, present::WindowOptions& w) {
    engine::World& world = session.world();
    ReplayDriver* replay = session.replay();
    FocusPause& focus = session.focus();
    const double seconds = o.seconds.value_or(-1);
    w.input_off = true;
    w.before_frame = [replay, seconds, &world, &focus](double t) {
        replay->before_frame();
        focus.before_frame(world);
        // The window runs the frame it is told to quit in: the last recorded one.
        if (replay->at_last_frame() || (seconds >= 0 && t >= seconds)) world.device().quit();
    };
}

}  // namespace

int run_window(const Options& o, const std::string& exe, std::optional<Recording> replay) {
    RunSession session(o);
    engine::World& world = session.world();
    world.set_audio(std::make_unique<present::MixerAudio>(world.log()));
    world.set_ads(std::make_unique<LocalAdService>(world));
    std::unique_ptr<ReplayFiles> files;
    if (replay) {
        session.play(std::move(*replay));
        session.setup(exe, false, "");
    } else {
        // Every played session is recorded: to --record FILE, else to the data folder's last session.
        files = std::make_unique<ReplayFiles>(session);
        session.setup(exe, true, o.record ? *o.record : files->last_session_path(), o.record.has_value());
    }

    present::WindowOptions w;
    w.fullscreen = o.fullscreen;
    w.fps = o.fps.value_or(0);
    // --autoplay plays in the window too, through the same input as the mouse, and ends with the bot.
    std::unique_ptr<Autoplay> bot = o.autoplay && !session.replay() ? std::make_unique<Autoplay>(world) : nullptr;
    if (session.replay()) watch_replay(session, o, w);
    else play_session(session, o, w, bot.get(), files.get());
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
