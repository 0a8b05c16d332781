#pragma once
#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace app {

// The --state object: the scene, the time scale, every setting, the front end, the stage and its
// HUD, and every widget with its visibility.
nlohmann::json state_report(engine::World& world);

// The game's own sections ("main", "stage", "hud"), filled from the game's components.
void describe_game(engine::World& world, nlohmann::json& state);

}  // namespace app
