#include "engine/navigation.hpp"

namespace engine {

Navigation::Navigation(World& world) : world_(world) {}
Navigation::~Navigation() = default;
void Navigation::step_agents(double) { (void)world_; }
void Navigation::apply_refreshes() {}

}  // namespace engine
