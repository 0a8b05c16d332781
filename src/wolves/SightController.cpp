/*
 * Turns the graphics by the agent's desired x velocity; between -0.01 and 0.01 the last facing
 * stays.
 */
#include "wolves/SightController.hpp"

#include "engine/path_agent.hpp"
#include "engine/scene_object.hpp"

void SightController::on_frame() {
    if (!aiPath) return;
    float vx = aiPath->desired_velocity().x;
    if (vx >= 0.01f) object().set_local_scale({-1, 1, 1});
    else if (vx <= -0.01f) object().set_local_scale({1, 1, 1});
}
