#include "app/GameSetup.hpp"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <stdexcept>

#include "app/AssetCheck.hpp"
#include "app/Options.hpp"
#include "app/WebPage.hpp"
#include "engine/asset_error.hpp"
#include "engine/random.hpp"
#include "engine/resources.hpp"
#include "engine/settings_store.hpp"
#include "engine/world.hpp"
#include "scenes/Scenes.hpp"

namespace app {
namespace {

void open_settings(engine::World& world, const Options& o) {
    if (!o.settings && !o.demo && web_page()) {
        // In a browser page the saves live in the browser's storage, unless a file is asked for.
        world.set_settings(web_page_saves(&world.log()));
    } else {
        // The demo plays a fresh game and leaves the player's own saves alone.
        std::string path = o.settings ? *o.settings : o.demo ? ":memory:" : engine::SettingsStore::default_path();
        // A path the player names is never taken over: a folder or another file there stays as it is.
        if (o.settings)
            if (std::string refused = engine::SettingsStore::refusal(path); !refused.empty())
                throw std::runtime_error("--settings " + path + ": " + refused + "; it is left as it is");
        world.set_settings(engine::SettingsStore::open(path, &world.log()));
    }
    engine::SettingsStore::Batch together(world.settings());
    for (auto& s : o.overrides) {
        if (s.is_int) world.settings().set_int(s.key, s.int_value);
        else world.settings().set_text(s.key, s.value);
    }
}

unsigned long long pick_seed(const Options& o) {
    if (o.seed) return *o.seed;
    // A headless run repeats itself unless told otherwise; a played game differs every time.
    if (o.headless || o.demo) return 1;
    return static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
}

// "debug-lines on|off": the developer's overlay of the lines components draw (the wolves' view).
void add_debug_command(engine::World& world) {
    world.console().add("debug-lines", [&world](const std::vector<std::string>& args) -> std::string {
        if (args.size() != 1 || (args[0] != "on" && args[0] != "off")) return "debug-lines needs on or off";
        world.debug().set_on(args[0] == "on");
        return "";
    });
}

}  // namespace

std::string executable_path(const char* argv0) {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) return std::string(buf, static_cast<size_t>(n));
    return argv0 ? argv0 : "";
}

void setup_world(engine::World& world, const Options& o, const std::string& executable,
                 const std::function<void(unsigned long long seed)>& before_start,
                 std::unique_ptr<AssetCheck>* pending_check) {
    const unsigned long long seed = pick_seed(o);
    world.random().reseed(seed);
    world.set_resources(std::make_unique<engine::Resources>(engine::Resources::default_roots(executable)));
    open_settings(world, o);
    add_debug_command(world);
    scenes::register_all(world);
    if (!world.scenes().has("Boot")) throw engine::AssetError("no \"Boot\" scene is registered");
    auto check = std::make_unique<AssetCheck>(world.resources().roots(),
                                              pending_check ? AssetCheck::Files::beside : AssetCheck::Files::here);
    if (pending_check) *pending_check = std::move(check);
    if (before_start) before_start(seed);
    world.switch_scene_now("Boot");
}

}  // namespace app
