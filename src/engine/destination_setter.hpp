#pragma once
#include "engine/component.hpp"

namespace engine {

class SceneObject;

// Makes the PathAgent on the same object head for a target object, wherever it goes: the target's
// position becomes the agent's destination at every physics step, before the agents move.
class DestinationSetter : public Component {
public:
    SceneObject* target = nullptr;

    void on_first_frame() override { feed(); }
    void on_physics_step() override { feed(); }

private:
    void feed();
};

}  // namespace engine
