#pragma once

namespace engine {
class World;
}

namespace scenes {

// The loading screen with its progress bar, between the lobby and a stage.
void BuildLoadingScene(engine::World& world);

}  // namespace scenes
