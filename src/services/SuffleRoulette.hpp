#pragma once
#include <vector>

#include "common/GameFramework.hpp"

namespace engine {
class SceneObject;
}

// Switches on 30 % of the map's roulette spots (rounded down), chosen at random, when created.
class SuffleRoulette : public GameFramework {
public:
    std::vector<engine::SceneObject*> roulettes;

    void on_create() override;
};
