#include "wolves/EnemySight.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <utility>

#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/world.hpp"

using engine::vec3;

namespace {

// `a` when `first`, else `b`, bit for bit and without a branch.
float Pick(bool first, float a, float b) {
    const uint32_t mask = 0u - static_cast<uint32_t>(first);
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
}

}  // namespace

void EnemySight::on_first_frame() {
    mesh = std::make_unique<SightMesh>();
    display = object().get_component<engine::MeshDisplay>();
    fov = 80;
    origin = {};
}

void EnemySight::on_late_frame() {
    if (!pos) return;
    auto& physics = world().physics();
    origin = pos->position();
    aimAngle = startingAngle;
    aimFov = fov;
    // The farmer can be seen only by a wolf not chasing him yet, and only within the rays' reach:
    // otherwise no ray could tell the wolf anything.
    const bool looking = listener && listener->LooksForFarmer() &&
                         physics.overlaps_circle(origin.xy(), viewDistance + kReachSlack, PlayerMask);
    if (!looking && display) {
        // Only the picture needs the walls now: they are cast if and when the cone is drawn.
        display->defer_shape(*this, origin.xy(), viewDistance);
        return;
    }
    AimRays();
    // All the rays of a frame see the same shapes (telling the wolf about the farmer moves none of
    // them), so each kind is cast as one fan.
    physics.raycasts(origin.xy(), dirs, viewDistance, walls, layerMask, false);
    if (looking) physics.raycasts(origin.xy(), dirs, viewDistance, seens, PlayerMask);
    BuildCone(looking);
}

void EnemySight::shape_mesh() {
    AimRays();
    world().physics().raycasts(origin.xy(), dirs, viewDistance, walls, layerMask, false);
    BuildCone(false);
}

void EnemySight::AimRays() {
    constexpr size_t rays = rayCount + 1;
    const uint32_t angleBits = std::bit_cast<uint32_t>(aimAngle), fovBits = std::bit_cast<uint32_t>(aimFov);
    if (dirsMade && (angleBits != dirsAngle || fovBits != dirsFov) && lastMade && angleBits == lastAngle &&
        fovBits == lastFov) {
        std::swap(dirs, lastDirs);
        std::swap(dirsAngle, lastAngle);
        std::swap(dirsFov, lastFov);
    } else if (!dirsMade || angleBits != dirsAngle || fovBits != dirsFov) {
        if (dirsMade) {
            std::copy(std::begin(dirs), std::end(dirs), lastDirs);
            lastAngle = dirsAngle;
            lastFov = dirsFov;
            lastMade = true;
        }
        float angle = aimAngle;
        float step = aimFov / rayCount;
        for (size_t ray = 0; ray < rays; ++ray) {
            dirs[ray] = GetVectorFromAngle(angle).xy();
            angle -= step;
        }
        dirsAngle = angleBits;
        dirsFov = fovBits;
        dirsMade = true;
    }
}

void EnemySight::BuildCone(bool looking) {
    constexpr size_t rays = rayCount + 1;
    if (!mesh) mesh = std::make_unique<SightMesh>();
    std::vector<vec3>& vertices = mesh->vertices;
    vertices.resize(rays + 1);  // every vertex is written below
    // The fan's texture coordinates and triangles are the same every frame: made with the mesh.
    if (mesh->uv.size() != rays + 1 || mesh->triangles.size() != rayCount * 3) {
        mesh->uv.assign(rays + 1, engine::vec2{});
        mesh->triangles.resize(rayCount * 3);
        for (int k = 0; k < rayCount; ++k) {
            mesh->triangles[3 * k] = 0;
            mesh->triangles[3 * k + 1] = k + 1;
            mesh->triangles[3 * k + 2] = k + 2;
        }
    }
    vertices[0] = origin;
    vec3* out = vertices.data() + 1;
    if (!looking) {
        // Only the walls shape the cone. Both ends are worked out and one is picked: whether a ray
        // met a wall follows no pattern, and a guessed branch would be wrong every other ray.
        for (size_t ray = 0; ray < rays; ++ray) {
            const engine::RaycastHit& wall = walls[ray];
            const vec3 stopped{wall.point.x, wall.point.y, 0};
            const vec3 reached = origin + vec3{dirs[ray].x, dirs[ray].y, 0} * viewDistance;
            out[ray] = {Pick(wall.hit, stopped.x, reached.x), Pick(wall.hit, stopped.y, reached.y),
                        Pick(wall.hit, stopped.z, reached.z)};
        }
    } else {
        for (size_t ray = 0; ray < rays; ++ray) {
            const engine::RaycastHit& wall = walls[ray];
            const engine::RaycastHit& seen = seens[ray];
            if (!wall) {
                out[ray] = origin + vec3{dirs[ray].x, dirs[ray].y, 0} * viewDistance;
                if (seen && seen.object) listener->FarmerSeen(seen.object);
            } else {
                out[ray] = {wall.point.x, wall.point.y, 0};
                // The farmer counts only strictly in front of the obstacle.
                if (seen && seen.object && wall.distance > seen.distance) listener->FarmerSeen(seen.object);
            }
        }
    }
    mesh->ShowOn(display);
    if (display) display->shape_made();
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
