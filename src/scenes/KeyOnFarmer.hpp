#pragma once
#include "engine/component.hpp"

namespace engine {
class SceneObject;
}

// Once the final key is bought the farmer carries it over his shoulder, a reminder to head for the
// barn door.
class KeyOnFarmer : public engine::Component {
public:
    engine::SceneObject* key = nullptr;

    void on_late_frame() override;
};
