/*
 * Turns pad drags, or else the input axis, into the farmer's walk. Drag and DragEnd only place the
 * knob and set JoyVec and moveFlag; on_physics_step reads those two and calls Move or Stop. Drags
 * are measured from the rest position and radius that on_first_frame records.
 */
#include "actors/JoyStickController.hpp"

#include <algorithm>

#include "actors/PlayerManager.hpp"
#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

using engine::vec3;

void JoyStickController::on_create() {
    // The pad's drag and end-of-drag events drive the stick; a press alone moves nothing.
    if (auto* pad = object().get_component<engine::DragArea>()) {
        pad->on_drag = [this](engine::vec2 p) { Drag({engine::PointerPhase::move, 0, p}); };
        pad->on_up = [this](engine::vec2) { DragEnd(); };
    }
}

void JoyStickController::on_first_frame() {
    auto* rect = object().get_component<engine::Widget>();
    Radius = rect ? rect->size.y * 0.5f : 0;
    if (Stick) StickFirstPos = Stick->position();
    // The radius follows the parent's scale: a height of 200 at scale 0.5 gives 50.
    if (auto* canvas = object().parent()) Radius *= canvas->local_scale().x;
    moveFlag = false;
}

void JoyStickController::Drag(const engine::PointerEvent& _Data) {
    vec3 p{_Data.position.x, _Data.position.y, 0};
    JoyVec = (p - StickFirstPos).normalized();
    float d = engine::distance(StickFirstPos, p);
    // The knob stops at the rim, while JoyVec keeps length 1, so a longer drag doesn't walk him
    // faster.
    if (Stick) Stick->set_position(StickFirstPos + JoyVec * std::min(d, Radius));
    moveFlag = true;
}

void JoyStickController::DragEnd() {
    if (Stick) Stick->set_position(StickFirstPos);
    JoyVec = {};
    moveFlag = false;
}

void JoyStickController::on_physics_step() {
    if (!Player) return;
    if (moveFlag) {
        Player->Move(JoyVec.xy());
        return;
    }
    // Keys and a gamepad walk the farmer at the same fixed speed as the stick.
    engine::vec2 axis = world().input().move_axis().normalized();
    if (axis.x != 0 || axis.y != 0) Player->Move(axis);
    else Player->Stop();
}
