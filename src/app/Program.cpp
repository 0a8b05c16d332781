/*
 * Takes the program from its command line to its exit status. The arguments are parsed first, then
 * a recording is loaded if one was named, and then either the window run or the headless run gets
 * both. A headless run builds a session, attaches the demo report and the replay, sets the world
 * up, runs the frames and finishes the session. Exceptions from these steps end in run_program,
 * which prints them and picks the status: 2 for a wrong command line, script or recording, 1 for
 * other failures.
 */
#include "app/Program.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>

#include "app/DemoReport.hpp"
#include "app/EventLog.hpp"
#include "app/GameSetup.hpp"
#include "app/HeadlessRunner.hpp"
#include "app/Options.hpp"
#include "app/RunSession.hpp"
#include "app/StateReport.hpp"
#include "app/Version.hpp"
#include "app/WebPage.hpp"
#include "app/WindowMode.hpp"
#include "app/autoplay/Autoplay.hpp"
#include "app/replay/ReplayDriver.hpp"
#include "engine/asset_error.hpp"
#include "engine/world.hpp"

namespace app {
namespace {

int run_headless(Options& o, const std::string& exe, std::optional<Recording> replay) {
    // The report outlives the session: the world may still speak while it is torn down.
    std::unique_ptr<DemoReport> demo;
    // The session keeps a reference to the options, not a copy, so they must outlive it.
    auto session = std::make_unique<RunSession>(o);
    if (o.demo) {
        demo = std::make_unique<DemoReport>(stdout);
        // Attached before setup, so that events sent while the world is being set up reach the
        // report too.
        session->events().add_listener([&demo](const nlohmann::json& e) { demo->on_event(e); });
    }
    // Setup's recorder notes which advert service the world has, so the recording's own choice
    // must be in place by then.
    if (replay) session->play(std::move(*replay));
    // must_write keeps its default of true, so a --record file that cannot be written throws
    // before the first frame.
    session->setup(exe, o.record.has_value(), o.record.value_or(""));
    // The demo is the autoplay player's game of one stage.
    std::unique_ptr<Autoplay> bot;
    if (o.autoplay || o.demo) bot = std::make_unique<Autoplay>(session->world());

    HeadlessRunner runner(session->world(), o, session->script(), screenshot_function());
    runner.set_autoplay(bot.get());
    runner.set_focus(&session->focus());
    runner.set_replay(session->replay());
    bool shot_ok = runner.run();
    // Runs even when the picture failed, so the recording, events and state are still written.
    int status = session->finish();
    if (demo) demo->finish(state_report(session->world()), bot ? &bot->result() : nullptr);
    if (!shot_ok) {
        std::fprintf(stderr, "barnguard: %s\n", runner.error().c_str());
        // A script failure (3) outranks a missed picture (1).
        if (status == 0) status = 1;
    }
    return status;
}

bool has_display() {
    if (web_page()) return true;
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (w && *w);
}

}  // namespace

int run_program(int argc, char** argv) {
    Options o;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        o = parse_options(args);
        if (o.help) {
            std::fputs(usage_text().c_str(), stdout);
            return 0;
        }
        if (o.version) {
            std::printf("barnguard %s\n", game_version);
            return 0;
        }
        std::string exe = executable_path(argc > 0 ? argv[0] : nullptr);
        std::optional<Recording> replay;
        if (o.replay) {
            // Loaded ahead of either kind of run, so an exception from it ends the program before
            // a session exists.
            replay = load_replay(*o.replay);
            apply_replay_options(o, *replay);
        }
        if (o.headless || o.demo || !has_display()) {
            // parse_options already refuses --frame-stats beside --headless or --demo; a missing
            // display is only found out here.
            if (o.frame_stats) throw UsageError("option --frame-stats measures a window run, and there is no display");
            return run_headless(o, exe, std::move(replay));
        }
        return run_window(o, exe, std::move(replay));
    } catch (const RecordingError& e) {
        std::fprintf(stderr, "barnguard: %s\n", e.what());
        return 2;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "barnguard: %s\n%s", e.what(), usage_text().c_str());
        return 2;
    } catch (const engine::AssetError& e) {
        std::fprintf(stderr, "barnguard: broken game data: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        // Has to stay the last handler: UsageError is a std::exception too and would end here,
        // without the usage text and with status 1.
        std::fprintf(stderr, "barnguard: %s\n", e.what());
        return 1;
    }
}

}  // namespace app
