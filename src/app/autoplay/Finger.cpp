/*
 * Turns the bot's wishes into pointer events on the engine's input queue. A tap is a press and a
 * release sent together, while steering keeps one press down across calls until let_go() or a
 * near-zero direction ends it. The two use separate pointer ids, so a button can be tapped while
 * the joystick is held.
 */
#include "app/autoplay/Finger.hpp"

#include <cmath>

#include "engine/input.hpp"
#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

namespace app {
namespace {
constexpr const char* kJoystick = "JoyStick";
// About 1.8 degrees.
constexpr float kSameDirection = 0.9995f;  // cosine under which a new direction is dragged
}  // namespace

// Null when the object is not found, is inactive or carries no Widget.
engine::Widget* Finger::shown_widget(const std::string& name) const {
    engine::SceneObject* obj = world_.find(name);
    if (!obj || !obj->active()) return nullptr;
    return obj->get_component<engine::Widget>();
}

bool Finger::tap(const std::string& name) {
    engine::Widget* w = shown_widget(name);
    if (!w) return false;
    const engine::vec2 p = w->screen_rect().center();
    world_.input().push_pointer({engine::PointerPhase::down, tap_pointer, p});
    world_.input().push_pointer({engine::PointerPhase::up, tap_pointer, p});
    ++taps_;
    return true;
}

bool Finger::steer(engine::vec2 direction) {
    const float len = direction.length();
    // So short a vector has no usable direction to divide out, so it counts as a wish to stand
    // still.
    if (len < 1e-4f) {
        let_go();
        return true;
    }
    const engine::vec2 dir = direction / len;
    // The comparison is with the last direction sent, not the last one asked for, so a slow drift
    // adds up until it is dragged.
    if (holding_ && dot(dir, last_dir_) > kSameDirection) return true;
    engine::Widget* pad = shown_widget(kJoystick);
    if (!pad) return false;
    const engine::rect r = pad->screen_rect();
    // Kept for let_go(), which can then lift the thumb without looking for the pad.
    origin_ = r.center();
    if (!holding_) {
        world_.input().push_pointer({engine::PointerPhase::down, stick_pointer, origin_});
        holding_ = true;
    }
    // Pushed to the rim of the pad: the farmer walks at one speed however far the knob goes.
    const float reach = r.h * 0.5f;
    world_.input().push_pointer({engine::PointerPhase::move, stick_pointer, origin_ + dir * reach});
    last_dir_ = dir;
    ++drags_;
    return true;
}

void Finger::let_go() {
    if (!holding_) return;
    world_.input().push_pointer({engine::PointerPhase::up, stick_pointer, origin_});
    holding_ = false;
}

}  // namespace app
