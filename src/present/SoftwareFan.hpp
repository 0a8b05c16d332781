#pragma once

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace present {

// Blended triangle meshes (the wolves' sight cones) on SDL's software renderer. That renderer
// blends each triangle on its own: a scratch picture as large as the triangle's bounding box,
// allocated, cleared, filled and blended onto the output. A fan of thin triangles pays for many
// boxes each almost as large as the whole fan. Here the mesh's triangles are written unblended
// into one scratch texture as large as the output, at the same pixels under the same clip, and
// the mesh's box is blended onto the output once. The triangles of a mesh do not overlap (the
// fill rule gives every pixel to one of them), so every pixel gets the colour and the blend it
// had, with one box's work instead of one per triangle.
class SoftwareFan {
public:
    explicit SoftwareFan(SDL_Renderer* renderer);
    ~SoftwareFan();
    SoftwareFan(const SoftwareFan&) = delete;
    SoftwareFan& operator=(const SoftwareFan&) = delete;

    // Whether the renderer is SDL's software one, where this pays.
    bool useful() const { return useful_; }
    // Draws the triangles as SDL_RenderGeometry would, blended; false when it cannot (drawing
    // into a texture, no scratch texture): then nothing is drawn.
    bool draw(const SDL_Vertex* vertices, int count, const int* indices, int index_count);

private:
    struct Area;
    static void fill_triangle(const Area& out, const SDL_Vertex& v0, const SDL_Vertex& v1, const SDL_Vertex& v2);
    bool plain_view() const;
    bool scratch_for(int width, int height);

    SDL_Renderer* renderer_;
    bool useful_ = false;
    SDL_Texture* scratch_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace present
