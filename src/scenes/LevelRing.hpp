#pragma once
#include <vector>

#include "engine/component.hpp"

namespace engine {
class SceneObject;
}

class InGameUIMgr;

// Keeps the ring of the level chooser around the button of the level the action bar builds, however
// the level was chosen (a tap, a key, or the reset to 1 when the main action changes).
class LevelRing : public engine::Component {
public:
    InGameUIMgr* ui = nullptr;
    engine::SceneObject* ring = nullptr;
    std::vector<engine::SceneObject*> levelButtons;  // entry level - 1

    void on_late_frame() override;
};
