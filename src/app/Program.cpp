#include "app/Program.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/DemoReport.hpp"
#include "app/EventLog.hpp"
#include "app/GameSetup.hpp"
#include "app/HeadlessRunner.hpp"
#include "app/Options.hpp"
#include "app/Script.hpp"
#include "app/ScriptDriver.hpp"
#include "app/StateReport.hpp"
#include "app/WindowMode.hpp"
#include "engine/asset_error.hpp"
#include "engine/world.hpp"

namespace app {
namespace {

constexpr double kDemoSeconds = 20;

std::string read_script(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read the script file " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_state(engine::World& world, const std::string& path) {
    std::ofstream out(path, std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write the state file " + path);
    out << state_report(world).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

// Everything a run needs, built in order: the world first, the log on it, the script.
struct Run {
    engine::World world;
    EventLog events{world};
    std::unique_ptr<ScriptDriver> script;
};

void attach_verbose(engine::World& world) {
    world.log().add_sink([](engine::Log::Level level, std::string_view text) {
        std::fprintf(stderr, "%s%.*s\n", level == engine::Log::Level::error ? "error: " : "",
                     static_cast<int>(text.size()), text.data());
    });
}

int run_headless(Options& o, const std::string& exe) {
    if (o.demo && !o.seconds) o.seconds = kDemoSeconds;
    auto run = std::make_unique<Run>();
    std::unique_ptr<DemoReport> demo;
    if (o.demo) {
        demo = std::make_unique<DemoReport>(stdout);
        run->events.add_listener([&demo](const nlohmann::json& e) { demo->on_event(e); });
    }
    if (o.verbose) attach_verbose(run->world);
    if (o.events) run->events.open_file(*o.events);
    if (o.script) run->script = std::make_unique<ScriptDriver>(run->world, parse_script(read_script(*o.script), *o.script), *o.script);
    setup_world(run->world, o, exe);

    HeadlessRunner runner(run->world, o, run->script.get(), screenshot_function());
    bool shot_ok = runner.run();
    run->events.flush();
    if (o.state) write_state(run->world, *o.state);
    if (demo) demo->finish(state_report(run->world));
    int status = 0;
    if (!shot_ok) {
        std::fprintf(stderr, "barnguard: %s\n", runner.error().c_str());
        status = 1;
    }
    if (run->script && !run->script->failures().empty()) {
        for (auto& f : run->script->failures()) std::fprintf(stderr, "barnguard: script %s\n", f.c_str());
        status = 3;
    }
    return status;
}

bool has_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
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
        std::string exe = executable_path(argc > 0 ? argv[0] : nullptr);
        if (o.headless || o.demo || !has_display()) return run_headless(o, exe);
        return run_window(o, exe);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "barnguard: %s\n%s", e.what(), usage_text().c_str());
        return 2;
    } catch (const engine::AssetError& e) {
        std::fprintf(stderr, "barnguard: broken game data: %s\n", e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "barnguard: %s\n", e.what());
        return 1;
    }
}

}  // namespace app
