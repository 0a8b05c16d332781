#include "scenes/Scenes.hpp"

#include "engine/world.hpp"

namespace scenes {

void register_all(engine::World&) {}

}  // namespace scenes
