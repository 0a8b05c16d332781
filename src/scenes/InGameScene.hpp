#pragma once

namespace engine {
class World;
}

namespace scenes {

// Reads and checks the stage scene's assets (the stage keys and the actors of
// assets/templates.json, the physics layers, the farm map) and registers the builder of "InGame".
// A broken asset throws engine::AssetError here, at start-up, never while a stage loads.
void RegisterInGameScene(engine::World& world);

}  // namespace scenes
