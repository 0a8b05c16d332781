#pragma once

namespace engine {

class World;

// The walkability grid over the map, and the path agents that move on it.
class Navigation {
public:
    explicit Navigation(World& world);
    ~Navigation();
    Navigation(const Navigation&) = delete;
    Navigation& operator=(const Navigation&) = delete;

    // Moves every path agent by one physics step.
    void step_agents(double dt);
    // Applies the refreshes queued during the frame (end of frame).
    void apply_refreshes();

private:
    World& world_;
};

}  // namespace engine
