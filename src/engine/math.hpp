/*
 * Small value types for positions, cells, colours and rectangles, with the arithmetic on them.
 * They are passed by value and own nothing, and most operations are constexpr; those that need a
 * square root are not. A vec2 turns into a vec3 by itself with z = 0, while the way back has to be
 * asked for with xy(). Equality compares floats exactly, with no tolerance.
 */
#pragma once
#include <cmath>

namespace engine {

struct vec2 {
    float x = 0, y = 0;
    constexpr vec2() = default;
    constexpr vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr vec2 operator+(vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr vec2 operator-(vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr vec2 operator/(float s) const { return {x / s, y / s}; }
    constexpr vec2 operator-() const { return {-x, -y}; }
    vec2& operator+=(vec2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    vec2& operator-=(vec2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr bool operator==(const vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
    constexpr float length_squared() const { return x * x + y * y; }
    // (3, 4) has length 5 and gives (0.6, 0.8). A vector of length 1e-5 or less gives (0, 0)
    // instead of a division by almost nothing, so the result is not always of length 1.
    vec2 normalized() const {
        float l = length();
        return l > 1e-5f ? vec2{x / l, y / l} : vec2{};
    }
};

struct vec3 {
    float x = 0, y = 0, z = 0;
    constexpr vec3() = default;
    constexpr vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit on purpose of use: a vec2 can stand wherever a vec3 is taken, and lies at z =
    // 0.
    constexpr vec3(vec2 v) : x(v.x), y(v.y), z(0) {}
    constexpr vec3 operator+(vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr vec3 operator-(vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr vec3 operator-() const { return {-x, -y, -z}; }
    vec3& operator+=(vec3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    vec3& operator-=(vec3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr bool operator==(const vec3&) const = default;
    constexpr vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // The same cut-off as in vec2, with z counted in the length.
    vec3 normalized() const {
        float l = length();
        return l > 1e-5f ? vec3{x / l, y / l, z / l} : vec3{};
    }
};

// Counts z as well. With one vec2 and one vec3 this overload is chosen, the vec2 taken at z = 0;
// two vec2 use the one below.
inline float distance(vec3 a, vec3 b) { return (a - b).length(); }
inline float distance(vec2 a, vec2 b) { return (a - b).length(); }
// Zero for vectors at right angles, negative when they point more than 90 degrees apart.
constexpr float dot(vec2 a, vec2 b) { return a.x * b.x + a.y * b.y; }

struct vec3i {
    int x = 0, y = 0, z = 0;
    constexpr bool operator==(const vec3i&) const = default;
};

// RGBA in 0..1, as the editor gives colours.
struct color {
    // Opaque white by default, which as a tint leaves the other colour unchanged.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const color&) const = default;
    static constexpr color white() { return {1, 1, 1, 1}; }
    static constexpr color black() { return {0, 0, 0, 1}; }
    // One colour tinted by another, channel by channel.
    constexpr color operator*(color o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

// A rectangle: x, y of the corner with the smallest coordinates (the bottom left in the canvas,
// whose y grows upwards), then width and height.
struct rect {
    float x = 0, y = 0, w = 0, h = 0;
    // All four edges count as inside: a rect at 0, 0 of size 2 by 1 contains (2, 1). Two rects
    // that share an edge both contain its points.
    constexpr bool contains(vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    constexpr vec2 center() const { return {x + w / 2, y + h / 2}; }
    constexpr bool operator==(const rect&) const = default;
};

// Multiply by it: 90 degrees gives about 1.5708 radians.
constexpr float deg_to_rad = 0.017453292f;
constexpr float rad_to_deg = 57.29578f;

}  // namespace engine
