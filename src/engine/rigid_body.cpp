/*
 * Holds a body's settings on the component and notifies the physics world of type and constraint
 * changes while registered. The velocity comes from the Box2D body when there is one, otherwise
 * from the stored copy.
 */
#include "engine/rigid_body.hpp"

#include <box2d/box2d.h>

#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

RigidBody::~RigidBody() {
    if (registered_) world().physics().remove_body(*this);
}

void RigidBody::on_create() {
    if (!registered_) world().physics().add_body(*this);
}

void RigidBody::set_type(BodyType type) {
    if (type_ == type) return;
    type_ = type;
    if (registered_) world().physics().body_changed(*this);
}

void RigidBody::set_constraints(Constraints c) {
    constraints_ = c;
    if (c == Constraints::freeze_all) velocity_ = {};
    if (registered_) world().physics().body_changed(*this);
}

vec2 RigidBody::velocity() const {
    if (!body_) return velocity_;
    b2Vec2 v = body_->GetLinearVelocity();
    return {v.x, v.y};
}

void RigidBody::set_velocity(vec2 v) {
    if (constraints_ == Constraints::freeze_all) v = {};
    velocity_ = v;
    if (body_) {
        body_->SetLinearVelocity(b2Vec2(v.x, v.y));
        // A zero velocity does not wake a sleeping body, so stopping one repeatedly costs no
        // simulation.
        if (v.x != 0 || v.y != 0) body_->SetAwake(true);
    }
}

}  // namespace engine
