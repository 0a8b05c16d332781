#pragma once
#include "engine/component.hpp"

namespace engine {
class SceneObject;
}

// Keeps a wolf's eyes where its body stands. The eyes live beside the wolf rather than below it:
// the wolf is hidden between its lives, and hiding would end the eyes' search for good.
class EyesOnBody : public engine::Component {
public:
    engine::SceneObject* body = nullptr;

    void on_frame() override;
};
