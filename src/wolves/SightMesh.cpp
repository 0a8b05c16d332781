#include "wolves/SightMesh.hpp"

#include "engine/sprite.hpp"

void SightMesh::Clear() {
    vertices.clear();
    uv.clear();
    triangles.clear();
}

void SightMesh::ShowOn(engine::MeshDisplay* display) const {
    if (!display) return;
    display->vertices.clear();
    display->vertices.reserve(vertices.size());
    for (const auto& v : vertices) display->vertices.push_back(v.xy());
    display->triangles = triangles;
}
