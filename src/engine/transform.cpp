/*
 * Builds 2D matrices from position, scale and z rotation, multiplies and inverts them, and reads
 * scale and angle back; z is merely summed.
 */
#include "engine/transform.hpp"

#include <cmath>

namespace engine {

Affine Affine::of(const Transform& t) {
    float r = t.rotation.z * deg_to_rad;
    // Most objects never turn: cos and sin of (plus or minus) zero are exactly 1 and that zero.
    float cs = r == 0 ? 1.0f : std::cos(r), sn = r == 0 ? r : std::sin(r);
    Affine m;
    m.a = cs * t.scale.x;
    m.b = sn * t.scale.x;
    m.c = -sn * t.scale.y;
    m.d = cs * t.scale.y;
    m.tx = t.position.x;
    m.ty = t.position.y;
    m.tz = t.position.z;
    return m;
}

// The right operand acts first, so a parent's matrix goes on the left.
Affine Affine::operator*(const Affine& o) const {
    Affine m;
    m.a = a * o.a + c * o.b;
    m.b = b * o.a + d * o.b;
    m.c = a * o.c + c * o.d;
    m.d = b * o.c + d * o.d;
    m.tx = a * o.tx + c * o.ty + tx;
    m.ty = b * o.tx + d * o.ty + ty;
    m.tz = tz + o.tz;
    return m;
}

Affine Affine::inverse() const {
    float det = a * d - b * c;
    // A scale near zero has no usable inverse; the caller gets the identity.
    if (std::fabs(det) < 1e-12f) return {};
    float inv = 1.0f / det;
    Affine m;
    m.a = d * inv;
    m.b = -b * inv;
    m.c = -c * inv;
    m.d = a * inv;
    m.tx = -(m.a * tx + m.c * ty);
    m.ty = -(m.b * tx + m.d * ty);
    m.tz = -tz;
    return m;
}

vec2 Affine::scale() const {
    float sx = std::sqrt(a * a + b * b);
    float sy = std::sqrt(c * c + d * d);
    // A mirror is charged to x: scale (2, -3) unturned reads back as (-2, 3), with
    // rotation_degrees() giving half a turn.
    if (a * d - b * c < 0) sx = -sx;
    return {sx, sy};
}

float Affine::rotation_degrees() const {
    float sx = a * d - b * c < 0 ? -1.0f : 1.0f;
    return std::atan2(b * sx, a * sx) * rad_to_deg;
}

}  // namespace engine
