#include "wolves/EnemySight.hpp"

#include <cmath>

#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/world.hpp"
#include "wolves/WolfMgr.hpp"

using engine::vec3;

void EnemySight::on_first_frame() {
    mesh = std::make_unique<SightMesh>();
    display = object().get_component<engine::MeshDisplay>();
    fov = 80;
    wolfMgr = pos ? pos->get_component<WolfMgr>() : nullptr;
    origin = {};
}

void EnemySight::on_late_frame() {
    if (!pos) return;
    auto& physics = world().physics();
    origin = pos->position();
    float angle = startingAngle;
    float step = fov / rayCount;
    std::vector<vec3> vertices(rayCount + 2);
    std::vector<engine::vec2> uv(rayCount + 2);
    std::vector<int> triangles(rayCount * 3);
    vertices[0] = origin;
    size_t v = 1, t = 0;
    for (int ray = 0; ray <= rayCount; ++ray) {
        vec3 d = GetVectorFromAngle(angle);
        auto wall = physics.raycast(origin.xy(), d.xy(), viewDistance, layerMask, false);
        auto seen = physics.raycast(origin.xy(), d.xy(), viewDistance, PlayerMask);
        vec3 vertex;
        if (!wall) {
            vertex = origin + d * viewDistance;
            if (seen && seen.object && wolfMgr) wolfMgr->TrackPlayer(seen.object);
        } else {
            vertex = {wall.point.x, wall.point.y, 0};
            // The farmer counts only strictly in front of the obstacle.
            if (seen && seen.object && wolfMgr && wall.distance > seen.distance) wolfMgr->TrackPlayer(seen.object);
        }
        vertices[v] = vertex;
        if (v > 1) {
            triangles[t] = 0;
            triangles[t + 1] = static_cast<int>(v - 1);
            triangles[t + 2] = static_cast<int>(v);
            t += 3;
        }
        ++v;
        angle -= step;
    }
    if (!mesh) mesh = std::make_unique<SightMesh>();
    mesh->Clear();
    mesh->vertices = std::move(vertices);
    mesh->uv = std::move(uv);
    mesh->triangles = std::move(triangles);
    mesh->ShowOn(display);
}

void EnemySight::SetAimDirection(vec3 aimDirection) { startingAngle = GetAngleFromVectorFloat(aimDirection); }

vec3 EnemySight::GetVectorFromAngle(float angle) {
    float r = angle * engine::deg_to_rad;
    return {std::cos(r), std::sin(r), 0};
}

float EnemySight::GetAngleFromVectorFloat(vec3 dir) {
    vec3 n = dir.normalized();
    float a = std::atan2(n.y, n.x) * engine::rad_to_deg;
    if (a < 0) a += 360;
    return a >= 360 ? 0 : a;
}
