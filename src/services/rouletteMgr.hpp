#pragma once
#include <vector>

#include "common/GameFramework.hpp"
#include "engine/routine.hpp"

namespace engine {
class SceneObject;
class Image;
}  // namespace engine

// The roulette wheel: a spin at full speed for a random time, an even braking to a stop, and the
// prize whose sector stopped nearest to the top. The spin runs in real time while the game is paused.

class rouletteMgr : public GameFramework {
public:
    engine::SceneObject* wheel = nullptr;
    std::vector<engine::Image*> contents;
    float initSpeed = 1000;
    float breakSpeed = 800;
    float keepSpeedTimeMin = 1;
    float keepSpeedTimeMax = 3;
    float currentTime = 0;
    float currentSpeed = 0;

    void Initialize();
    void Roll();
    void Reward(engine::SceneObject* reward);
    engine::Routine Rolling();

    // The prize index under the pointer at the top for the wheel's current rotation, or -1 when
    // the wheel has no prizes.
    int ChoosePrize() const;
    bool IsRolling() const { return isRolling; }

private:
    bool isRolling = false;
};
