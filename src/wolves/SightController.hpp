#pragma once
#include "engine/component.hpp"

namespace engine {
class PathAgent;
}

class FieldOfView;

// Mirrors the wolf's sight graphics to the side its path agent wants to go: -1 toward +x.
class SightController : public engine::Component {
public:
    engine::PathAgent* aiPath = nullptr;
    FieldOfView* field_view = nullptr;

    void on_frame() override;
};
