#pragma once
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

// A picture in the world, drawn at its object's placement. Sprites are named after their art file
// ("wolf_lv1" is assets/sprites/wolf_lv1.svg). Larger order draws on top; equal orders draw the
// lower object (smaller y) on top, as a top-down view expects.
class SpriteRenderer : public Component {
public:
    SpriteRenderer() = default;
    SpriteRenderer(std::string sprite, vec2 size, int order = 0)
        : sprite(std::move(sprite)), size(size), order(order) {}

    std::string sprite;
    vec2 size{1, 1};  // world units at scale 1
    vec2 pivot{0.5f, 0.5f};
    color tint = color::white();
    int order = 0;
    bool visible = true;
    float fill_amount = 1;  // horizontal crop from the left, for bars in the world
};

// A coloured polygon mesh in the object's local space (the sight cone).
class MeshDisplay : public Component {
public:
    std::vector<vec2> vertices;
    std::vector<int> triangles;  // three indices a triangle
    color tint{1, 1, 1, 0.35f};
    int order = 0;
    bool visible = true;
};

}  // namespace engine
