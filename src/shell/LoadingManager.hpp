#pragma once
#include <string>

#include "common/GameFramework.hpp"

namespace engine {
class Image;
class World;
}  // namespace engine

// The loading screen between the lobby and a stage: loads the next scene in the background and
// switches to it once the bar is full and has been full or rising for more than a second.
class LoadingManager : public GameFramework {
public:
    static std::string nextScene;
    engine::Image* progressBar = nullptr;

    // Goes to `sceneName` through the loading screen.
    static void LoadScene(engine::World& world, const std::string& sceneName);

    void on_first_frame() override;

private:
    engine::Routine LoadScene();
    // A target without a scene would hold the loading screen for ever: back to the lobby instead.
    void GiveUp();
};
