#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math.hpp"

struct SDL_FRect;
struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Vertex;

namespace present {

class CopyCache;
class SoftwareFan;
class SpriteCache;
class TintCache;
struct SpriteTexture;
struct TextTexture;

// Where a picture goes on the output: the pixel of its object's position, the pixels of one local
// unit, the turn (degrees counter-clockwise, as the world turns) and the mirroring of its object.
struct Placement {
    engine::vec2 anchor;
    float pixels_per_unit = 1;
    float rotation = 0;
    bool mirror_x = false, mirror_y = false;

    engine::vec2 to_pixels(engine::vec2 local) const;
};

// A rectangle around the anchor in local units, y up, before mirroring and turning.
struct LocalRect {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    float width() const { return x1 - x0; }
    float height() const { return y1 - y0; }
    // The rectangle `size` large with the anchor at `pivot` inside it.
    static LocalRect around(engine::vec2 size, engine::vec2 pivot);
};

// The part of a picture that shows, in fractions of it (v from the bottom).
struct Crop {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// Drawing primitives over one SDL renderer: sprites (placed, cropped, tinted, filled radially),
// flat colour, triangles, text. Sprites that cannot be drawn show as a magenta box.
class Painter {
public:
    Painter(SDL_Renderer* renderer, SpriteCache& sprites);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // An empty name draws the rectangle in the tint alone (a plain panel).
    // `raster_pixels`, when given, is the size the picture is rasterised at (an animation's squash
    // and stretch scale the texture rather than ask for another); otherwise the rectangle's.
    void sprite(const std::string& name, const Placement& at, LocalRect r, Crop crop, engine::color tint,
                float raster_pixels = 0);
    // The share `amount` of the picture swept clockwise from twelve o'clock around the rect's centre.
    void sprite_radial(const std::string& name, const Placement& at, LocalRect r, float amount, engine::color tint);
    void fill(const Placement& at, LocalRect r, engine::color tint);
    void missing(const Placement& at, LocalRect r);
    // Triangles in output pixels, in one colour; indices out of range are skipped. `fade`, when
    // given, scales the tint's alpha at each point (a point without an entry keeps it whole).
    void triangles(const std::vector<engine::vec2>& points, const std::vector<int>& indices, engine::color tint,
                   const std::vector<float>& fade = {});
    void text(const TextTexture& t, engine::vec2 top_left, engine::color tint);
    // Whether a shape within these output pixels can show at all: its box meets the output and
    // the clip. One that cannot is not worth preparing.
    bool in_sight(const std::vector<engine::vec2>& points) const;
    // A thin line between two output pixels.
    void line(engine::vec2 a, engine::vec2 b, engine::color tint);

    // The sprite's width / height, or 0 when it cannot be drawn.
    float aspect(const std::string& name, float pixels);

    // One frame has been drawn (kept copies not drawn for a while are let go).
    void end_frame();

private:
    void inked_copy(const SpriteTexture& t, const SDL_Rect& src, const SDL_FRect& dst);
    void geometry(const std::string& name, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx, float pixels,
                  const Placement& at, LocalRect r);

    SDL_Renderer* renderer_;
    SpriteCache& sprites_;
    std::unique_ptr<SoftwareFan> fan_;   // triangles on the software renderer
    std::unique_ptr<TintCache> tints_;   // tinted pictures there
    std::unique_ptr<CopyCache> copies_;  // scaled, mirrored and turned sprites there
};

}  // namespace present
