/*
 * Derives a widget's canvas rectangle from its object and turns a press and release into a button
 * click.
 */
#include "engine/widgets.hpp"

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

rect Widget::screen_rect() const {
    Affine m = object().world_matrix();
    vec2 s = m.scale();
    // Mirrored scales still give positive sizes.
    float w = size.x * std::fabs(s.x), h = size.y * std::fabs(s.y);
    vec3 p = object().position();
    return {p.x - w * pivot.x, p.y - h * pivot.y, w, h};
}

bool Widget::shown() const { return object().active(); }

Widget::~Widget() {
    if (object_is_attached()) world().input().forget(this);
}

void Button::pointer_up(vec2, bool inside) {
    bool was = pressed;
    // Cleared before click(), so the action finds the button released.
    pressed = false;
    if (was && inside && interactable) click();
}

void Button::click() {
    if (on_click) on_click();
}

}  // namespace engine
