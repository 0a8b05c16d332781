#include "engine/physics.hpp"

namespace engine {

Physics::Physics(World& world) : world_(world) {}
Physics::~Physics() = default;
void Physics::step(double) { (void)world_; }
void Physics::dispatch_contacts() {}

}  // namespace engine
