#pragma once
#include <cstdint>
#include <string>

#include "engine/component.hpp"

namespace engine {
class Skeleton;
}

// Plays its animation from the start every time its object is shown, so that an effect the game
// shows for a moment (a house's coins, a cry, the wolf's wave) runs its whole motion each time.
class ReplayOnShow : public engine::Component {
public:
    engine::Skeleton* skeleton = nullptr;
    std::string animation;

    void on_late_frame() override;

private:
    uint64_t lastFrame_ = 0;  // the last frame the object was seen shown; 0 before the first
};
