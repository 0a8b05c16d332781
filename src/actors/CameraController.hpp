#pragma once
#include "engine/component.hpp"

namespace engine {
class SceneObject;
}

// Trails the farmer smoothly, a little above him, at the camera's fixed depth.
class CameraController : public engine::Component {
public:
    static constexpr float depth = -10;

    engine::SceneObject* Target = nullptr;
    int Smoothvalue = 2;
    float PosY = 1;

    void on_frame() override;
};
