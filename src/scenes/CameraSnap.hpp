#pragma once
#include "engine/component.hpp"

class CameraController;

// Puts the trailing camera straight onto the farmer on the stage's first frame, so the stage
// does not open with the camera gliding over the map from where the scene was built.
class CameraSnap : public engine::Component {
public:
    CameraController* follow = nullptr;

    void on_first_frame() override;
};
