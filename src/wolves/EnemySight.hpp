#pragma once
#include <cstdint>
#include <memory>

#include "engine/component.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/sprite.hpp"
#include "wolves/SightListener.hpp"
#include "wolves/SightMesh.hpp"

namespace engine {
class SceneObject;
}  // namespace engine

// The fan-shaped sight cone of a wolf: 21 rays of 3 units from the wolf, cut short by obstacles,
// rebuilt every frame; a ray that reaches the farmer before any obstacle sets the wolf on him.
// Its object stays at the world origin, since the vertices are world positions. While the wolf does
// not look for the farmer the rays shape only the picture, and are cast when the cone is drawn.
class EnemySight : public engine::Component, private engine::MeshShaper {
public:
    static constexpr int rayCount = 20;  // angular steps; one ray more than steps
    static constexpr float viewDistance = 3;
    static constexpr float kReachSlack = 0.1f;  // the farmer looked for a little past the rays' reach

    engine::SceneObject* pos = nullptr;
    uint32_t layerMask = 0;
    uint32_t PlayerMask = 0;
    float fov = 80;
    engine::vec3 origin;
    std::unique_ptr<SightMesh> mesh;
    SightListener* listener = nullptr;  // the wolf, connected by its template
    float startingAngle = 0;

    void on_first_frame() override;
    void on_late_frame() override;
    // The cone as the rays from this frame's place and aim make it (what drawing it asks for).
    void shape_mesh() override;

    void SetAimDirection(engine::vec3 aimDirection);
    void SetStartingAngle(float angle) { startingAngle = angle; }
    void SetOrigin(engine::vec3 o) { origin = o; }
    static engine::vec3 GetVectorFromAngle(float angle);
    static float GetAngleFromVectorFloat(engine::vec3 dir);

private:
    void AimRays();
    // The mesh from this frame's rays; when looking, telling the wolf of the farmer seen in front of
    // the walls.
    void BuildCone(bool looking);

    engine::MeshDisplay* display = nullptr;
    // The aim and width of the cone at this frame's late frame: the rays' directions are made from
    // them when the rays are cast (in the frame, or when the cone is drawn).
    float aimAngle = 0, aimFov = 80;
    // The rays' directions, made again only when the aim or the width of the cone changes.
    engine::vec2 dirs[rayCount + 1];
    uint32_t dirsAngle = 0, dirsFov = 0;  // the bits of aimAngle and aimFov they were made for
    bool dirsMade = false;
    // The set made before, kept: a wolf walking straight on aims by turns at two angles a bit apart.
    engine::vec2 lastDirs[rayCount + 1];
    uint32_t lastAngle = 0, lastFov = 0;
    bool lastMade = false;
    // The rays' answers, kept for their room: each frame's casts write every one they use.
    engine::RaycastHit walls[rayCount + 1], seens[rayCount + 1];
};
