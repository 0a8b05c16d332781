#pragma once

namespace engine {
class World;
}

namespace scenes {

// The lobby scene: the farm behind the persistent lobby panel of "MainUI".
void BuildTitleScene(engine::World& world);

}  // namespace scenes
