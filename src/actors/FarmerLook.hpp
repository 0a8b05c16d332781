#pragma once
#include <string>

#include "engine/component.hpp"

namespace engine {
class SpriteRenderer;
}

class PlayerManager;

// Shows the farmer's art for his facing: the up or the down drawing, which the avatar's mirrored
// scale turns left or right.
class FarmerLook : public engine::Component {
public:
    PlayerManager* player = nullptr;
    engine::SpriteRenderer* look = nullptr;
    std::string upSprite = "farmer_up_right";
    std::string downSprite = "farmer_down_right";

    void on_late_frame() override;
};
