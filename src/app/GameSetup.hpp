#pragma once
#include <functional>
#include <memory>
#include <string>

#include "app/AssetCheck.hpp"

namespace engine {
class World;
}

namespace app {

struct Options;

// Fills a fresh world with what a run needs (seed, settings store with the --set values, resources,
// the scenes) and starts the first scene. Asset errors leave as exceptions, caught by the program.
// `before_start` (may be empty) is called with the seed once the settings are in, before the first
// scene: the recorder starts there. With `pending_check` the start-up check of the game's files goes
// on beside what follows and is handed over, to be finished before the first frame is shown.
void setup_world(engine::World& world, const Options& options, const std::string& executable,
                 const std::function<void(unsigned long long seed)>& before_start = {},
                 std::unique_ptr<AssetCheck>* pending_check = nullptr);

// The path of the running program, for finding installed assets next to it.
std::string executable_path(const char* argv0);

}  // namespace app
