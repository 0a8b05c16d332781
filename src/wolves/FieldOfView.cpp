#include "wolves/FieldOfView.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/collider.hpp"
#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "wolves/WolfMgr.hpp"

using engine::vec2;
using engine::vec3;

namespace {
// Bit for bit, so that -0 and NaN are told apart as the sines would tell them.
bool SameBits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
}  // namespace

void FieldOfView::on_first_frame() {
    viewMesh = std::make_unique<SightMesh>();
    viewMesh->name = "View Mesh";
    viewMesh->ShowOn(viewMeshFilter);
    launch(FindTargetWithDelay(0.2f));
}

void FieldOfView::on_frame() {
    // The view's lines are a developer's aid: made only while the overlay shows them.
    engine::DebugDraw& debug = world().debug();
    if (!debug.on()) return;
    DrawFieldOfView();
    for (const DebugLine& l : debugLines) debug.line(l.from, l.to, l.color);
}

engine::Routine FieldOfView::FindTargetWithDelay(float delay) {
    for (;;) {
        co_await engine::wait_seconds(delay);
        FindVisibleTargets();
    }
}

void FieldOfView::FindVisibleTargets() {
    visibleTarget.clear();
    if (wolfMgr && !wolfMgr->object().active()) return;  // a wolf between lives sees nothing
    auto& physics = world().physics();
    vec3 eye = object().position();
    float sight = sightDegree * engine::deg_to_rad;
    vec3 f{std::cos(sight), std::sin(sight), 0};
    physics.overlap_circle(eye.xy(), viewRadius, inReach, targetMask);
    for (engine::Collider* col : inReach) {
        engine::SceneObject* t = &col->object();
        vec3 u = (t->position() - eye).normalized();
        // The components of f meet u crosswise: with a sight of 0 this is the compass cone
        // around +y, for other sights a region of its own.
        vec2 w{f.y - u.x, f.x - u.y};
        float a = std::atan2(w.y, w.x) * engine::rad_to_deg;
        if (!(a < viewAngle * 0.25f || a > 180 - viewAngle * 0.25f)) continue;
        world().log().info("앵글에 뭔가 들어옴");
        float reach = engine::distance(eye, t->position());
        if (physics.raycast(eye.xy(), u.xy(), reach, obstacleMask, false)) continue;
        visibleTarget.push_back(t);
        if (!wolfMgr) continue;
        if (t->compare_tag("Player")) {
            world().log().info("플레이어 시야에 들어옴.");
            wolfMgr->TrackPlayer(t);
        } else if (t->compare_tag("House")) {
            world().log().info("가축 시야에 들어옴");
            wolfMgr->TrackHouse(t);
        }
    }
}

void FieldOfView::DrawFieldOfView() {
    debugLines.clear();
    int n = static_cast<int>(std::nearbyint(viewAngle * meshResolution));  // halves go to the even side
    if (n <= 0) return;
    float step = viewAngle / static_cast<float>(n);
    vec3 eye = object().position();
    // The directions change only with the view (the same numbers as made afresh each frame).
    if (!SameBits(sightDegree, dirsSight) || !SameBits(viewAngle, dirsAngle) ||
        !SameBits(meshResolution, dirsResolution) || rayDirs.size() != static_cast<size_t>(n)) {
        rayDirs.clear();
        lineDirs.clear();
        for (int i = 0; i < n; ++i) {
            float angle = sightDegree - viewAngle / 2 + step * static_cast<float>(i);
            rayDirs.push_back(DirFromAngle(angle, false).xy());
            lineDirs.push_back(DirFromAngle(angle, true));
        }
        dirsSight = sightDegree;
        dirsAngle = viewAngle;
        dirsResolution = meshResolution;
    }
    // The lines' lengths are Tmp's, cast together: nothing moves between them.
    rayHits.resize(rayDirs.size());
    world().physics().raycasts(eye.xy(), rayDirs, viewRadius, rayHits, obstacleMask, false);
    for (int i = 0; i < n; ++i) {
        float length = rayHits[static_cast<size_t>(i)] ? rayHits[static_cast<size_t>(i)].distance : viewRadius;
        debugLines.push_back({eye, eye + lineDirs[static_cast<size_t>(i)] * length, sightColor});
    }
}

float FieldOfView::Tmp(float angle) {
    vec3 eye = object().position();
    vec3 dir = DirFromAngle(angle, false);
    auto hit = world().physics().raycast(eye.xy(), dir.xy(), viewRadius, obstacleMask, false);
    return hit ? hit.distance : viewRadius;
}

vec3 FieldOfView::DirFromAngle(float angleInDegree, bool angleIsGlobal) const {
    float a = angleInDegree + (angleIsGlobal ? 0 : sightDegree);
    float r = a * engine::deg_to_rad;
    return {std::sin(r), std::cos(r), 0};
}

float FieldOfView::Angle(vec2 p_vector2) {
    float a = std::atan2(p_vector2.x, p_vector2.y) * engine::rad_to_deg;
    return p_vector2.x < 0 ? a + 360 : a;
}
