#pragma once
#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

// An orthographic camera looking along +z at the map, placed by its object's position.
// The main camera shows 20 x 11.25 world units on the 1280 x 720 screen (64 pixels per unit).
// Viewport points run from (0, 0) at the bottom left to (1, 1) at the top right, z being the depth in
// front of the camera; screen points are canvas pixels with the same origin.
class Camera : public Component {
public:
    static constexpr float screen_width = 1280;
    static constexpr float screen_height = 720;

    float half_height = 5.625f;  // world units from the centre to the top edge
    bool main = true;
    color background{0.36f, 0.62f, 0.31f, 1};

    void on_create() override;
    ~Camera() override;

    float half_width() const { return half_height * screen_width / screen_height; }
    float pixels_per_unit() const { return screen_height / (2 * half_height); }
    vec3 world_to_viewport(vec3 p) const;
    vec3 viewport_to_world(vec3 v) const;
    vec3 viewport_to_screen(vec3 v) const { return {v.x * screen_width, v.y * screen_height, v.z}; }
    vec3 screen_to_viewport(vec3 s) const { return {s.x / screen_width, s.y / screen_height, s.z}; }
    vec3 world_to_screen(vec3 p) const { return viewport_to_screen(world_to_viewport(p)); }
    vec3 screen_to_world(vec3 s) const { return viewport_to_world(screen_to_viewport(s)); }
};

}  // namespace engine
