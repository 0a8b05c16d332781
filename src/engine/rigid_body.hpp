#pragma once
#include "engine/component.hpp"
#include "engine/math.hpp"

class b2Body;

namespace engine {

enum class BodyType { static_body, kinematic, dynamic };

// What the solver may not change: rotation, or position and rotation both.
enum class Constraints { none, freeze_rotation, freeze_all };

// A physics body for its object. The colliders on the same object are its shapes. Dynamic bodies
// are pushed by solid contacts; kinematic ones move only by their velocity; both write their
// position back to the object after each step. A top-down game never wants bodies spinning, so a
// body starts with its rotation frozen.
class RigidBody : public Component {
public:
    explicit RigidBody(BodyType type = BodyType::dynamic) : type_(type) {}
    ~RigidBody() override;
    void on_create() override;

    BodyType type() const { return type_; }
    void set_type(BodyType type);
    Constraints constraints() const { return constraints_; }
    // Freeze all also stops the body at once and keeps it where it is until released.
    void set_constraints(Constraints c);

    vec2 velocity() const;
    // Ignored while frozen in place.
    void set_velocity(vec2 v);

private:
    friend class Physics;
    b2Body* body_ = nullptr;
    BodyType type_;
    Constraints constraints_ = Constraints::freeze_rotation;
    vec2 velocity_;
    bool registered_ = false;
};

}  // namespace engine
