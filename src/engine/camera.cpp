/*
 * Keeps the world's main camera pointer matched to camera lifetimes and maps points between world
 * and viewport by scaling about the camera's position.
 */
#include "engine/camera.hpp"

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

void Camera::on_create() {
    if (main) world().set_main_camera(this);
}

Camera::~Camera() {
    // Another camera may have become the main one since, so the pointer is cleared only if it is
    // still this one.
    if (object_is_attached() && world().main_camera() == this) world().set_main_camera(nullptr);
}

vec3 Camera::world_to_viewport(vec3 p) const {
    vec3 c = object().position();
    return {(p.x - c.x) / (2 * half_width()) + 0.5f, (p.y - c.y) / (2 * half_height) + 0.5f, p.z - c.z};
}

vec3 Camera::viewport_to_world(vec3 v) const {
    vec3 c = object().position();
    return {(v.x - 0.5f) * 2 * half_width() + c.x, (v.y - 0.5f) * 2 * half_height + c.y, v.z + c.z};
}

}  // namespace engine
