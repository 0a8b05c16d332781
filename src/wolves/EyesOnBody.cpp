/*
 * Copies the body's position onto its own object each frame, if one is set.
 */
#include "wolves/EyesOnBody.hpp"

#include "engine/scene_object.hpp"

void EyesOnBody::on_frame() {
    if (body) object().set_position(body->position());
}
