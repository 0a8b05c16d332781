#include "app/WindowMode.hpp"

#include <cstdio>
#include <memory>

#include "app/Options.hpp"
#include "app/RunSession.hpp"
#include "app/WebPage.hpp"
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
void play_session(RunSession& session, const Options& o, present::WindowOptions& w, Autoplay* bot, ReplayFiles* files) {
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

// A window's game: the command line, the session, the replay files, the autoplay player and what
// the window is told. In the browser it lives as long as the page, past the start-up call that made it.
struct WindowGame {
    const Options options;
    RunSession session{options};
    std::unique_ptr<ReplayFiles> files;
    std::unique_ptr<Autoplay> bot;
    present::WindowOptions w;

    WindowGame(const Options& o, const std::string& exe, std::optional<Recording> replay) : options(o) {
        engine::World& world = session.world();
        // The sound device opens behind the first frame: a slow one would hold the window back.
        auto audio = std::make_unique<present::MixerAudio>(world.log(), present::MixerAudio::Open::later);
        w.after_first_frame = [device = audio.get()] { device->open_device(); };
        world.set_audio(std::move(audio));
        world.set_ads(std::make_unique<LocalAdService>(world));
#ifndef __EMSCRIPTEN__
        // The check of the game's files goes on while the window opens (a page has no threads for
        // it); its verdict comes before the first frame.
        session.check_assets_beside();
        w.before_first_frame = [this] { session.confirm_assets(); };
#endif
        if (replay) {
            session.play(std::move(*replay));
            session.setup(exe, false, "");
        } else {
            // Every played session is recorded: to --record FILE, else to the data folder's last session.
            files = std::make_unique<ReplayFiles>(session);
            session.setup(exe, true, options.record ? *options.record : files->last_session_path(),
                          options.record.has_value());
        }
        w.fullscreen = options.fullscreen;
        w.fps = options.fps.value_or(0);
        // --autoplay plays in the window too, through the same input as the mouse, and ends with the bot.
        if (options.autoplay && !session.replay()) bot = std::make_unique<Autoplay>(world);
        if (session.replay()) watch_replay(session, options, w);
        else play_session(session, options, w, bot.get(), files.get());
        if (options.screenshot) {
            w.screenshot_path = *options.screenshot;
            w.screenshot_at = options.screenshot_at.value_or(0);
        }
        if (options.frame_stats) w.frame_stats_path = *options.frame_stats;
    }

    int finish(int status) {
        int finished = session.finish();
        return status != 0 ? status : finished;
    }
};

}  // namespace

int run_window(const Options& o, const std::string& exe, std::optional<Recording> replay) {
#ifdef __EMSCRIPTEN__
    auto* game = new WindowGame(o, exe, std::move(replay));
    web_page_attach(&game->session.world());
    present::start_page_run(game->session.world(), game->w, [game](int status) {
        int end = game->finish(status);
        web_page_attach(nullptr);
        delete game;
        web_page_ended(end);
    });
    return 0;
#else
    WindowGame game(o, exe, std::move(replay));
    return game.finish(present::run_window(game.session.world(), game.w));
#endif
}

ScreenshotFn screenshot_function() { return present::save_screenshot; }

}  // namespace app
