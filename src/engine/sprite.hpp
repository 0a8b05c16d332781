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

// Makes a mesh display's shape when it is about to be drawn.
class MeshShaper {
public:
    virtual void shape_mesh() = 0;

protected:
    ~MeshShaper() = default;
};

// A coloured polygon mesh in the object's local space (the sight cone).
// Its owner may leave the shape to be made only if it is drawn: a wolf's cone is 21 rays that shape
// nothing but the picture, and most frames of a headless run, or cones off the view, are never
// drawn. The renderer asks for the shape (shape_now) once the pending area is in view.
class MeshDisplay : public Component {
public:
    std::vector<vec2> vertices;
    std::vector<int> triangles;  // three indices a triangle
    color tint{1, 1, 1, 0.35f};
    int order = 0;
    bool visible = true;

    // The shape is `shaper`'s to make, within `reach` of `centre` (local units), until shape_now().
    void defer_shape(MeshShaper& shaper, vec2 centre, float reach) {
        shaper_ = &shaper;
        pending_centre_ = centre;
        pending_reach_ = reach;
    }
    // The vertices and triangles are current (the owner wrote them itself).
    void shape_made() { shaper_ = nullptr; }
    bool shape_pending() const { return shaper_ != nullptr; }
    vec2 pending_centre() const { return pending_centre_; }
    float pending_reach() const { return pending_reach_; }
    // Brings a pending shape up to date; const, as a drawing pass reads displays through const
    // references: making the shape on demand does not change what the display stands for.
    void shape_now() const {
        if (MeshShaper* s = shaper_) {
            shaper_ = nullptr;
            s->shape_mesh();
        }
    }

private:
    mutable MeshShaper* shaper_ = nullptr;
    vec2 pending_centre_;
    float pending_reach_ = 0;
};

}  // namespace engine
