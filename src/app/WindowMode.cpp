#include "app/WindowMode.hpp"

#include <cstdio>
#include <memory>

#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "app/RunSession.hpp"
#include "app/WebPage.hpp"
#include "app/autoplay/Autoplay.hpp"
#include "present/MixerAudio.hpp"
#include "present/Screenshot.hpp"
#include "present/WindowRun.hpp"
#include "services/LocalAdService.hpp"

namespace app {
namespace {

// A window's game: the command line, the session, the autoplay player and what the window is told.
// In the browser it lives as long as the page, past the start-up call that made it.
struct WindowGame {
    const Options options;
    RunSession session{options};
    std::unique_ptr<Autoplay> bot;

    WindowGame(const Options& o, const std::string& exe) : options(o) {
        engine::World& world = session.world();
        world.set_audio(std::make_unique<present::MixerAudio>(world.log()));
        world.set_ads(std::make_unique<LocalAdService>(world));
        setup_world(world, options, exe);
        // --autoplay plays in the window too, through the same input as the mouse, and ends with the bot.
        if (options.autoplay) bot = std::make_unique<Autoplay>(world);
    }

    present::WindowOptions window_options() {
        present::WindowOptions w;
        w.fullscreen = options.fullscreen;
        // The window plays a script too, and ends after --seconds when asked (the window test does both).
        auto* script = session.script();
        const double seconds = options.seconds.value_or(-1);
        engine::World& world = session.world();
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
        if (options.screenshot) {
            w.screenshot_path = *options.screenshot;
            w.screenshot_at = options.screenshot_at.value_or(0);
        }
        return w;
    }

    int finish(int status) {
        int finished = session.finish();
        return status != 0 ? status : finished;
    }
};

}  // namespace

int run_window(const Options& o, const std::string& exe) {
#ifdef __EMSCRIPTEN__
    auto* game = new WindowGame(o, exe);
    web_page_attach(&game->session.world());
    present::start_page_run(game->session.world(), game->window_options(), [game](int status) {
        int end = game->finish(status);
        web_page_attach(nullptr);
        delete game;
        web_page_ended(end);
    });
    return 0;
#else
    WindowGame game(o, exe);
    return game.finish(present::run_window(game.session.world(), game.window_options()));
#endif
}

ScreenshotFn screenshot_function() { return present::save_screenshot; }

}  // namespace app
