#pragma once
#include <functional>
#include <vector>

namespace engine {
class Image;
class SceneObject;
class Slider;
class World;
}  // namespace engine

class InGameMgr;
class InGameUIMgr;
class rouletteMgr;

namespace scenes {

struct StageConfig;

// What the stage controller takes from the HUD canvas.
struct HudParts {
    engine::SceneObject* canvas = nullptr;
    InGameUIMgr* ui = nullptr;
    rouletteMgr* roulette = nullptr;
    engine::Slider* cutTreeBar = nullptr;
    engine::Image* SliderImage = nullptr;
    std::vector<engine::SceneObject*> WolfIndicators;
    engine::SceneObject* houseIndicator = nullptr;
    engine::SceneObject* GoalIndicator = nullptr;
};

// Builds the stage's HUD canvas "InGameUI": counters, the action bar, the key seller, the message
// box, the off-screen markers, the progress bar and the pop-up panels. Buttons call `stage`, which
// must outlive the canvas (both belong to the stage scene). `wolfMarkers` markers are made.
// `underPanels` adds what the pop-up panels must cover (the joystick pad).
HudParts BuildHud(engine::World& w, const StageConfig& config, InGameMgr& stage, int wolfMarkers,
                  const std::function<void(engine::SceneObject& canvas)>& underPanels);

}  // namespace scenes
