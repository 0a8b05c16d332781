/*
 * Moves the camera each frame by part of its distance to a point PosY above Target.
 */
#include "actors/CameraController.hpp"

#include <algorithm>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

void CameraController::on_frame() {
    if (!Target) return;
    engine::vec3 target = Target->position();
    engine::vec3 goal{target.x, target.y + PosY, depth};
    // The cap at 1 keeps a long frame from overshooting: at Smoothvalue 2, half a second already
    // covers the whole gap.
    float t = std::min(1.0f, static_cast<float>(world().time().frame_delta) * static_cast<float>(Smoothvalue));
    engine::vec3 here = object().position();
    object().set_position(here + (goal - here) * t);
}
