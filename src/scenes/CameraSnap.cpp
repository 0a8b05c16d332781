/*
 * Places the camera once from its target's position, offset by PosY.
 */
#include "scenes/CameraSnap.hpp"

#include "actors/CameraController.hpp"
#include "engine/scene_object.hpp"

void CameraSnap::on_first_frame() {
    if (!follow || !follow->Target) return;
    const engine::vec3 target = follow->Target->position();
    // The target's z is dropped; the camera keeps its own depth.
    follow->object().set_position({target.x, target.y + follow->PosY, CameraController::depth});
}
