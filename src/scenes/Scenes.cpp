/*
 * Ties each scene name to the function that builds it; "InGame" goes through RegisterInGameScene,
 * whose asset checks can throw out of register_all.
 */
#include "scenes/Scenes.hpp"

#include "engine/world.hpp"
#include "scenes/BootScene.hpp"
#include "scenes/InGameScene.hpp"
#include "scenes/LoadingScene.hpp"
#include "scenes/TitleScene.hpp"

namespace scenes {

void register_all(engine::World& world) {
    engine::SceneManager& s = world.scenes();
    s.register_builder("Boot", BuildBootScene);
    s.register_builder("Title", BuildTitleScene);
    s.register_builder("Loading", BuildLoadingScene);
    RegisterInGameScene(world);
}

}  // namespace scenes
