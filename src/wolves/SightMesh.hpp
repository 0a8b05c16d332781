#pragma once
#include <string>
#include <vector>

#include "engine/math.hpp"

namespace engine {
class MeshDisplay;
}

// A mesh of the wolves' sight graphics: vertices in world units, texture coordinates and
// triangles (three indices each). A mesh display shows it once it is handed over.
class SightMesh {
public:
    std::string name;
    std::vector<engine::vec3> vertices;
    std::vector<engine::vec2> uv;
    std::vector<int> triangles;

    void Clear();
    // Copies the mesh into a display (nothing when there is none).
    void ShowOn(engine::MeshDisplay* display) const;
};
