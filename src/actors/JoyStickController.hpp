#pragma once
#include "engine/component.hpp"
#include "engine/input.hpp"
#include "engine/math.hpp"

namespace engine {
class SceneObject;
}

class PlayerManager;

// The on-screen joystick on its pad (a drag area named "JoyStick"): while the knob is dragged,
// every physics step walks the farmer toward the finger at his own speed. Without a finger the
// keyboard's or gamepad's direction walks him the same way.
class JoyStickController : public engine::Component {
public:
    engine::SceneObject* Stick = nullptr;
    PlayerManager* Player = nullptr;
    engine::vec3 StickFirstPos;
    engine::vec3 JoyVec;
    float Radius = 0;
    bool moveFlag = false;

    void on_create() override;
    void on_first_frame() override;
    void on_physics_step() override;

    void Drag(const engine::PointerEvent& _Data);
    void DragEnd();
};
