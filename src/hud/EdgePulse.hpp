#pragma once
#include "engine/component.hpp"

namespace engine {
class Image;
}

// Makes a shown picture beat: its opacity swings twice a second (real time, so that it beats on
// while the game is paused behind it). Hidden, it rests.
class EdgePulse : public engine::Component {
public:
    engine::Image* image = nullptr;
    float low = 0.35f, high = 0.85f;

    void on_frame() override;
};
