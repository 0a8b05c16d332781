#pragma once

namespace engine {
class World;
}

namespace scenes {

// The first scene: the persistent front-end object "MainUI" with the lobby, the settings page, the
// start-money advert page, the first-run panel, the tutorial, the logo and the sound manager.
void BuildBootScene(engine::World& world);

}  // namespace scenes
