#pragma once
#include "engine/math.hpp"

namespace engine {

// Local placement of a scene object relative to its parent. Rotation is Euler degrees; the 2D game
// turns only about z, so world composition uses z alone.
struct Transform {
    vec3 position;
    vec3 scale{1, 1, 1};
    vec3 rotation;  // degrees
};

// A 2D affine matrix [a c tx; b d ty] that carries z through as an offset.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, tz = 0;

    static Affine of(const Transform& t);
    Affine operator*(const Affine& o) const;
    vec3 apply(vec3 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty, p.z + tz}; }
    vec2 apply_vector(vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine inverse() const;
    vec2 scale() const;  // lengths of the two axes, with the sign of a mirrored x
    float rotation_degrees() const;
};

}  // namespace engine
