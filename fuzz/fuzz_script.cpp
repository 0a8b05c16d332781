// The headless runner's script reader and the replay's recording reader take any text: a good
// script or recording reads, anything else is a usage error naming its line, never a crash. The
// console commands a script holds then run in a stage of the real game: each one is done or
// refused with a message, and the stage goes on playing.
#include <cmath>
#include <cstdint>
#include <string>

#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "app/Script.hpp"
#include "app/replay/Recording.hpp"
#include "engine/scene_manager.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "shell/LoadingManager.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;

// One stage of a returning player, kept across inputs (building one takes far longer than a run);
// it is built again once it has ended or left, so that every input meets a stage in play.
class Stage {
public:
    engine::World& world() {
        if (!world_ || world_->scenes().active_name() != "InGame" || ++inputs_ > kInputsPerStage) start();
        return *world_;
    }

private:
    static constexpr int kInputsPerStage = 2000;

    void start() {
        world_.reset();  // one world at a time: the game keeps a few globals
        world_ = std::make_unique<engine::World>();
        world_->log().capture(true);
        app::Options o = app::parse_options(
            {"--headless", "--settings", ":memory:", "--set", "IS_FIRST=1", "--set", "Language=KOREAN"});
        app::setup_world(*world_, o, "");
        for (int i = 0; i < 10; ++i) world_->frame(kFrame);
        LoadingManager::LoadScene(*world_, "InGame");
        for (int i = 0; i < 600 && world_->scenes().active_name() != "InGame"; ++i) world_->frame(kFrame);
        for (int i = 0; i < 5; ++i) world_->frame(kFrame);
        if (world_->scenes().active_name() != "InGame") __builtin_trap();
        inputs_ = 0;
    }

    std::unique_ptr<engine::World> world_;
    int inputs_ = 0;
};

// What no command may leave behind: a player off the map or at a position that is no number.
void check_player(engine::World& world) {
    engine::SceneObject* player = world.find("Player");
    if (!player) return;
    const engine::vec3 p = player->position();
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e6f || std::fabs(p.y) > 1e6f) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Stage stage;
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        app::Recording r = app::read_recording(text, "fuzz");
        for (size_t i = 1; i < r.frames.size(); ++i)
            if (r.frames[i].number <= r.frames[i - 1].number) __builtin_trap();
        if (!r.frames.empty() && r.frames.back().number > r.frame_count) __builtin_trap();
    } catch (const app::UsageError&) {}
    std::vector<app::ScriptCommand> commands;
    try {
        commands = app::parse_script(text, "fuzz");
        for (size_t i = 1; i < commands.size(); ++i)
            if (commands[i].at < commands[i - 1].at) __builtin_trap();
    } catch (const app::UsageError&) { return 0; }
    int run = 0;
    for (const auto& c : commands) {
        if (c.verb != "console" || ++run > 16) continue;
        engine::World& world = stage.world();
        world.console().run(c.rest);
        world.frame(kFrame);
        check_player(world);
    }
    return 0;
}
