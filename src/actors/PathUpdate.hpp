#pragma once
#include "common/GameFramework.hpp"
#include "engine/navigation.hpp"
#include "engine/routine.hpp"

// Keeps the stage's navigation graph current: refreshes `bound` (normally the whole map) at once
// and then every 3 seconds of game time, so obstacles added or removed without a point refresh
// (a house built, a tree cut) reach the wolves' paths within 3 seconds.
class PathUpdate : public GameFramework {
public:
    engine::Navigation* path = nullptr;
    engine::Bounds bound;

    void on_create() override;
    engine::Routine UpdateMapColliders();
};
