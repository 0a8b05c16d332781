#pragma once

namespace engine {

class World;

// 2D physics of the world's bodies and shapes.
class Physics {
public:
    explicit Physics(World& world);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // One fixed step: positions set by code go to the bodies, the world steps, contacts are queued.
    void step(double dt);
    // Hands the queued contact reports to the components, outside any physics callback.
    void dispatch_contacts();

private:
    World& world_;
};

}  // namespace engine
