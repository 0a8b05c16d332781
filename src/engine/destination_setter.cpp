/*
 * Passes the target's current position to the object's PathAgent, doing nothing if either is
 * missing.
 */
#include "engine/destination_setter.hpp"

#include "engine/path_agent.hpp"
#include "engine/scene_object.hpp"

namespace engine {

void DestinationSetter::feed() {
    if (!target) return;
    if (auto* agent = object().get_component<PathAgent>()) agent->set_destination(target->position());
}

}  // namespace engine
