#include "wolves/SightMesh.hpp"

#include "engine/sprite.hpp"

void SightMesh::Clear() {
    vertices.clear();
    uv.clear();
    triangles.clear();
}

void SightMesh::ShowOn(engine::MeshDisplay* display) const {
    if (!display) return;
    // Written in place: the display keeps its room from frame to frame.
    display->vertices.resize(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) display->vertices[i] = vertices[i].xy();
    display->triangles.assign(triangles.begin(), triangles.end());
}
