#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "common/GameFramework.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/routine.hpp"
#include "wolves/SightMesh.hpp"

namespace engine {
class MeshDisplay;
class SceneObject;
}  // namespace engine

class WolfMgr;

// A wolf's eyes: five times a second it looks for the farmer and the houses around it, keeps
// those inside its view with a free line of sight and tells the wolf. Angles are compass degrees
// (0 along +y, growing toward +x).
class FieldOfView : public GameFramework {
public:
    // One debug line of the view, from the eye.
    struct DebugLine {
        engine::vec3 from, to;
        engine::color color;
    };

    float viewRadius = 5;
    float sightDegree = 0;
    float viewAngle = 90;
    uint32_t targetMask = 0;
    uint32_t obstacleMask = 0;
    engine::color sightColor{1, 1, 0, 1};
    float meshResolution = 0.1f;
    engine::MeshDisplay* viewMeshFilter = nullptr;
    WolfMgr* wolfMgr = nullptr;
    std::unique_ptr<SightMesh> viewMesh;
    std::vector<engine::SceneObject*> visibleTarget;

    void on_first_frame() override;
    void on_frame() override;

    engine::Routine FindTargetWithDelay(float delay);
    void FindVisibleTargets();
    void DrawFieldOfView();
    float Tmp(float angle);
    engine::vec3 DirFromAngle(float angleInDegree, bool angleIsGlobal) const;
    static float Angle(engine::vec2 p_vector2);

    // The lines the latest frame drew (the window run may show them).
    const std::vector<DebugLine>& DebugLines() const { return debugLines; }

private:
    std::vector<DebugLine> debugLines;
    std::vector<engine::vec2> rayDirs;   // the lines' rays, kept from frame to frame
    std::vector<engine::vec3> lineDirs;  // and the lines' own directions
    std::vector<engine::RaycastHit> rayHits;
    std::vector<engine::Collider*> inReach;                   // the latest look's colliders, its room kept for the next
    float dirsSight = 0, dirsAngle = 0, dirsResolution = -1;  // what the directions were made for
};
