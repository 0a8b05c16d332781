#pragma once

namespace engine {
class World;
}

namespace scenes {

// Registers the builders of every scene of the game with the world.
void register_all(engine::World& world);

}  // namespace scenes
