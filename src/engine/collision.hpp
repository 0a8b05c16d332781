#pragma once
#include <vector>

#include "engine/math.hpp"

namespace engine {

class SceneObject;
class Collider;

// One contact report as a component receives it: the other object, both shapes and, for solid
// contacts, the world points where they touch.
struct Collision {
    SceneObject* other = nullptr;
    Collider* collider = nullptr;        // this object's shape
    Collider* other_collider = nullptr;  // the other object's shape
    std::vector<vec2> points;
    vec2 normal;  // from this object towards the other
};

}  // namespace engine
