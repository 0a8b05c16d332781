/*
 * Turns rectangles in local units, y up, into SDL draw calls in output pixels, y down. A sprite
 * asks the sprite cache for a texture by name and pixel size, then goes through the copy cache,
 * the tint cache or SDL itself, depending on how it is stretched, mirrored and turned. Radial
 * sprites and triangle lists become vertex arrays instead. The copy cache and the fan may decline
 * a drawing, and a more general path then takes over. Textures and the renderer keep their tint,
 * colour and blend mode between calls, so each drawing has to set what it depends on.
 */
#include "present/Painter.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "present/CopyCache.hpp"
#include "present/FontSet.hpp"
#include "present/SoftwareFan.hpp"
#include "present/SpriteCache.hpp"
#include "present/TintCache.hpp"

namespace present {

namespace {

// Where pictures turned once are kept (the software renderer), turns go in steps of half a degree
// about a pivot on a whole pixel: a waddling or aiming sprite then shows a few pictures again and
// again instead of a new one every frame.
constexpr double turn_step = 0.5;

// Rounded, then clamped: 0.5 gives 128, and a colour of 1.2 gives 306, held at 255 instead of
// wrapping round in the byte.
Uint8 to_byte(float f) { return static_cast<Uint8>(std::clamp(std::lround(f * 255), 0L, 255L)); }

SDL_Color to_sdl(engine::color c) { return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)}; }

// The tint stays on the texture after the draw, and one cached texture can serve many sprites, so
// it is set before each use, even for plain white.
void tint_texture(SDL_Texture* t, engine::color c) {
    SDL_Color k = to_sdl(c);
    SDL_SetTextureColorMod(t, k.r, k.g, k.b);
    SDL_SetTextureAlphaMod(t, k.a);
}

SDL_Vertex vertex(engine::vec2 p, SDL_Color c, float u = 0, float v = 0) { return {{p.x, p.y}, c, {u, v}}; }

// A rectangle with its edges on whole pixels, so that neighbouring tiles leave no gap between them
// (renderers cut a fractional position and a fractional width apart).
SDL_FRect snapped(SDL_FRect r) {
    // The two edges are rounded, not the width. A tile at 10.4 and 10.4 wide covers 10 to 21; its
    // neighbour starts at 20.8, which also rounds to 21.
    float x0 = std::round(r.x), y0 = std::round(r.y);
    return {x0, y0, std::round(r.x + r.w) - x0, std::round(r.y + r.h) - y0};
}

// The turn and the place of a turned copy on those steps: the pivot keeps its pixel, the
// rectangle its size in whole pixels.
void steady_turn(double& angle, SDL_FRect& dst, SDL_FPoint& centre) {
    // An angle of 12.3 becomes 12.5. With dst.x at 100.3 and centre.x at 7.6 the pivot lies at
    // 107.9: it goes to pixel 108, the centre to 8, and dst.x to 100.
    angle = std::round(angle / turn_step) * turn_step;
    const float px = std::round(dst.x + centre.x), py = std::round(dst.y + centre.y);
    centre = {std::round(centre.x), std::round(centre.y)};
    dst = {px - centre.x, py - centre.y, std::round(dst.w), std::round(dst.h)};
}

// Where a ray from the centre of a half-extent box, heading `a` radians clockwise from up, leaves it.
engine::vec2 box_exit(float a, float hw, float hh) {
    // With the angle taken clockwise from up, sine gives x and cosine gives y. The nearer side
    // ends the ray; a direction almost parallel to a side gets a huge distance to it, which avoids
    // a division by zero. For hw 2, hh 1 and a quarter turn, the exit is (2, 0).
    float dx = std::sin(a), dy = std::cos(a);
    float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f;
    float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f;
    float t = std::min(tx, ty);
    return {dx * t, dy * t};
}

}  // namespace

// Mirrors first, then turns, then scales; another order would turn mirrored objects the wrong way.
// The y part is subtracted because output y runs down: with the anchor at (100, 100), 10 pixels
// per unit and a turn of 90 degrees, local (1, 0) lands at (100, 90).
engine::vec2 Placement::to_pixels(engine::vec2 l) const {
    float x = mirror_x ? -l.x : l.x, y = mirror_y ? -l.y : l.y;
    float r = rotation * engine::deg_to_rad, c = std::cos(r), s = std::sin(r);
    return {anchor.x + (x * c - y * s) * pixels_per_unit, anchor.y - (x * s + y * c) * pixels_per_unit};
}

LocalRect LocalRect::around(engine::vec2 size, engine::vec2 pivot) {
    float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
    return {x0, y0, x0 + size.x, y0 + size.y};
}

// The copy cache keeps a use of the tint cache, so tints_ must stay declared before copies_:
// members are built in that order and destroyed in reverse.
Painter::Painter(SDL_Renderer* renderer, SpriteCache& sprites)
    : renderer_(renderer),
      sprites_(sprites),
      fan_(std::make_unique<SoftwareFan>(renderer)),
      tints_(std::make_unique<TintCache>(renderer)),
      copies_(std::make_unique<CopyCache>(renderer, tints_.get())) {}

// Defined here, where the cache types are complete; the header only declares them, and unique_ptr
// cannot delete an incomplete type.
Painter::~Painter() = default;

void Painter::sprite(const std::string& name, const Placement& at, LocalRect r, Crop crop, engine::color tint,
                     float raster_pixels) {
    float w = r.width(), h = r.height(), k = at.pixels_per_unit;
    // Crop fractions and local y both run upwards, so the shown part is cut from the rectangle
    // without a flip.
    LocalRect c{r.x0 + crop.u0 * w, r.y0 + crop.v0 * h, r.x0 + crop.u1 * w, r.y0 + crop.v1 * h};
    if (name.empty()) return fill(at, c, tint);
    // The size comes from the whole rectangle, not from the crop, so a picture being gradually
    // revealed keeps asking for the same raster. A 2 by 1 rectangle at 50 pixels per unit asks for
    // 100.
    const float pixels = raster_pixels > 0 ? raster_pixels : std::max(std::fabs(w), std::fabs(h)) * k;
    const SpriteTexture* t = sprites_.get(name, pixels);
    if (!t) return missing(at, r);
    if (!t->texture) return;  // rasterised before the frame is drawn again
    // Tested after the lookup, so even a sprite that is fully clear for now has its texture
    // requested.
    if (c.width() <= 0 || c.height() <= 0 || tint.a <= 0) return;
    // Texture rows run from the top, hence 1 - v. In a texture 64 high, a crop from v 0 to 0.25
    // starts at row 48 and is 16 rows high. Sizes are end minus start, so adjoining crops share
    // their edge, and at least one pixel is kept.
    SDL_Rect src{static_cast<int>(std::lround(crop.u0 * t->width)),
                 static_cast<int>(std::lround((1 - crop.v1) * t->height)), 0, 0};
    src.w = std::max(1, static_cast<int>(std::lround(crop.u1 * t->width)) - src.x);
    src.h = std::max(1, static_cast<int>(std::lround((1 - crop.v0) * t->height)) - src.y);
    // Mirroring negates the ends and swaps them, so lx0 stays the left edge and ly1 the top one,
    // and dst keeps a positive size.
    float lx0 = at.mirror_x ? -c.x1 : c.x0, lx1 = at.mirror_x ? -c.x0 : c.x1;
    float ly0 = at.mirror_y ? -c.y1 : c.y0, ly1 = at.mirror_y ? -c.y0 : c.y1;
    SDL_FRect dst{at.anchor.x + lx0 * k, at.anchor.y - ly1 * k, (lx1 - lx0) * k, (ly1 - ly0) * k};
    if (at.rotation == 0) dst = snapped(dst);
    // Within a pixel of the texture's own size (rounding of the edges), it is copied as it is.
    if (std::fabs(dst.w - src.w) <= 1 && std::fabs(dst.h - src.h) <= 1) {
        dst.w = static_cast<float>(src.w);
        dst.h = static_cast<float>(src.h);
    }
    tint_texture(t->texture, tint);
    if (at.rotation == 0 && !at.mirror_x && !at.mirror_y) {
        // If the copy cache declines a stretched sprite, the whole source goes through the tint
        // cache, which takes any size of dst. The inked parts serve only the unstretched case,
        // since their offsets are in texture pixels.
        const bool stretched = static_cast<int>(dst.w) != src.w || static_cast<int>(dst.h) != src.h;
        if (stretched && copies_->draw(t->picture, t->texture, src, dst, 0, {0, 0}, 0)) return;
        if (!stretched && !t->inked.empty()) return inked_copy(*t, src, dst);
        tints_->copy(TintCache::Kind::sprite, t->picture, t->texture, &src, dst);
        return;
    }
    // SDL measures the pivot from dst's top left corner, so this is the distance from there to the
    // anchor. The flip only turns the picture over inside dst, which is already mirrored, and
    // SDL's angles run clockwise, hence the minus.
    SDL_FPoint centre{-lx0 * k, ly1 * k};
    int flip = (at.mirror_x ? SDL_FLIP_HORIZONTAL : 0) | (at.mirror_y ? SDL_FLIP_VERTICAL : 0);
    double angle = -at.rotation;
    // Without a useful copy cache the angle and place stay exact. If draw declines after the steps
    // were applied, SDL draws with the stepped values.
    if (copies_->useful()) {
        if (angle != 0) steady_turn(angle, dst, centre);
        if (copies_->draw(t->picture, t->texture, src, dst, angle, centre, flip)) return;
    }
    SDL_RenderCopyExF(renderer_, t->texture, &src, &dst, angle, &centre, static_cast<SDL_RendererFlip>(flip));
}

// A clear pixel leaves what is under it as it was, tinted or not: only the inked parts are copied.
void Painter::inked_copy(const SpriteTexture& t, const SDL_Rect& src, const SDL_FRect& dst) {
    // Parts are in texture pixels: each is cut to the source rectangle, then moved by its offset
    // from it, one texture pixel to one output pixel.
    for (const SDL_Rect& part : t.inked) {
        SDL_Rect piece;
        if (!SDL_IntersectRect(&part, &src, &piece)) continue;
        SDL_FRect to{dst.x + static_cast<float>(piece.x - src.x), dst.y + static_cast<float>(piece.y - src.y),
                     static_cast<float>(piece.w), static_cast<float>(piece.h)};
        tints_->copy(TintCache::Kind::sprite, t.picture, t.texture, &piece, to);
    }
}

// Builds a fan of triangles from the centre to the box's outline. A full amount is an ordinary
// sprite, and zero or less draws nothing.
void Painter::sprite_radial(const std::string& name, const Placement& at, LocalRect r, float amount,
                            engine::color tint) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount >= 1) return sprite(name, at, r, {}, tint);
    if (amount <= 0 || tint.a <= 0) return;
    constexpr float pi = std::numbers::pi_v<float>;
    float hw = r.width() / 2, hh = r.height() / 2, sweep = amount * 2 * pi;
    engine::vec2 c{r.x0 + hw, r.y0 + hh};
    // The angle from up to the top right corner, 45 degrees for a square. Corners the sweep has
    // passed become rim points, or the fan would cut them off: half of a square gives 0, 45, 135
    // and 180 degrees, so three triangles.
    float corner = std::atan2(hw, hh);
    std::vector<float> angles{0};
    for (float a : {corner, pi - corner, pi + corner, 2 * pi - corner})
        if (a < sweep) angles.push_back(a);
    angles.push_back(sweep);
    SDL_Color col = to_sdl(tint);
    // Texture coordinates come from the local point before mirroring and turning, so the picture
    // follows its object.
    auto at_local = [&](engine::vec2 l) {
        return vertex(at.to_pixels(l), col, (l.x - r.x0) / r.width(), 1 - (l.y - r.y0) / r.height());
    };
    std::vector<SDL_Vertex> v{at_local(c)};
    std::vector<int> idx;
    for (float a : angles) {
        v.push_back(at_local(c + box_exit(a, hw, hh)));
        if (v.size() > 2) idx.insert(idx.end(), {0, static_cast<int>(v.size()) - 2, static_cast<int>(v.size()) - 1});
    }
    geometry(name, v, idx, std::max(r.width(), r.height()) * at.pixels_per_unit, at, r);
}

// The placement and rectangle serve only to draw the missing box; the vertices are already in
// output pixels.
void Painter::geometry(const std::string& name, const std::vector<SDL_Vertex>& v, const std::vector<int>& idx,
                       float pixels, const Placement& at, LocalRect r) {
    if (name.empty()) {
        SDL_RenderGeometry(renderer_, nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                           static_cast<int>(idx.size()));
        return;
    }
    const SpriteTexture* t = sprites_.get(name, pixels);
    if (!t) return missing(at, r);
    if (!t->texture) return;
    tint_texture(t->texture, engine::color::white());  // the tint rides on the vertices
    SDL_RenderGeometry(renderer_, t->texture, v.data(), static_cast<int>(v.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

// Sets no blend mode, so a see-through line relies on the blending that fill puts back when it
// ends.
void Painter::line(engine::vec2 a, engine::vec2 b, engine::color tint) {
    const SDL_Color c = to_sdl(tint);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderDrawLineF(renderer_, a.x, a.y, b.x, b.y);
}

void Painter::fill(const Placement& at, LocalRect r, engine::color tint) {
    if (tint.a <= 0) return;
    SDL_Color c = to_sdl(tint);
    engine::vec2 p[4] = {at.to_pixels({r.x0, r.y0}), at.to_pixels({r.x1, r.y0}), at.to_pixels({r.x1, r.y1}),
                         at.to_pixels({r.x0, r.y1})};
    if (at.rotation == 0) {
        // Mirroring can swap the opposite corners, so the smaller and larger values are picked
        // afresh.
        float x0 = std::min(p[0].x, p[2].x), x1 = std::max(p[0].x, p[2].x);
        float y0 = std::min(p[0].y, p[2].y), y1 = std::max(p[0].y, p[2].y);
        SDL_FRect dst = snapped({x0, y0, x1 - x0, y1 - y0});
        SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
        // An opaque fill covers what is under it: a plain fill, far cheaper than a blend.
        if (c.a == 255) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_RenderFillRectF(renderer_, &dst);
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        return;
    }
    SDL_Vertex v[4] = {vertex(p[0], c), vertex(p[1], c), vertex(p[2], c), vertex(p[3], c)};
    int idx[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, nullptr, v, 4, idx, 6);
}

// A box with a cross in magenta, plainly not art: the log names the missing file.
void Painter::missing(const Placement& at, LocalRect r) {
    engine::vec2 p[4] = {at.to_pixels({r.x0, r.y0}), at.to_pixels({r.x1, r.y0}), at.to_pixels({r.x1, r.y1}),
                         at.to_pixels({r.x0, r.y1})};
    SDL_SetRenderDrawColor(renderer_, 255, 0, 255, 255);
    // Two outlines, the second a pixel further in when the box is neither mirrored nor turned,
    // make a border two pixels thick.
    for (float o : {0.0f, 1.0f}) {
        SDL_FPoint loop[5] = {{p[0].x + o, p[0].y - o},
                              {p[1].x - o, p[1].y - o},
                              {p[2].x - o, p[2].y + o},
                              {p[3].x + o, p[3].y + o},
                              {p[0].x + o, p[0].y - o}};
        SDL_RenderDrawLinesF(renderer_, loop, 5);
    }
    SDL_RenderDrawLineF(renderer_, p[0].x, p[0].y, p[2].x, p[2].y);
    SDL_RenderDrawLineF(renderer_, p[1].x, p[1].y, p[3].x, p[3].y);
}

void Painter::triangles(const std::vector<engine::vec2>& points, const std::vector<int>& indices, engine::color tint,
                        const std::vector<float>& fade) {
    if (tint.a <= 0 || points.empty()) return;
    std::vector<SDL_Vertex> v;
    v.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        engine::color c = tint;
        if (i < fade.size()) c.a *= std::clamp(fade[i], 0.0f, 1.0f);
        v.push_back(vertex(points[i], to_sdl(c)));
    }
    std::vector<int> idx;
    int n = static_cast<int>(points.size());
    // One or two indices left over at the end are ignored. A triangle with a bad index is dropped
    // alone, because SDL refuses the whole call for one index out of range.
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        int a = indices[i], b = indices[i + 1], d = indices[i + 2];
        if (a >= 0 && b >= 0 && d >= 0 && a < n && b < n && d < n) idx.insert(idx.end(), {a, b, d});
    }
    if (idx.empty()) return;
    if (fan_->useful() && fan_->draw(v.data(), n, idx.data(), static_cast<int>(idx.size()))) return;
    SDL_RenderGeometry(renderer_, nullptr, v.data(), n, idx.data(), static_cast<int>(idx.size()));
}

bool Painter::in_sight(const std::vector<engine::vec2>& points) const {
    if (points.empty()) return false;
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (engine::vec2 p : points)
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    // A pixel wider than the points all round: renderers round corners to pixels either way.
    const SDL_Rect box{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
                       static_cast<int>(std::ceil(x1) - std::floor(x0)) + 3,
                       static_cast<int>(std::ceil(y1) - std::floor(y0)) + 3};
    SDL_Rect view{}, clip{};
    SDL_RenderGetViewport(renderer_, &view);
    // Points are relative to the viewport's corner, so its own x and y are left out.
    const SDL_Rect output{0, 0, view.w, view.h};
    if (!SDL_HasIntersection(&box, &output)) return false;
    // Must come before the clip is read: with clipping off SDL reports an empty rectangle, which
    // would hide everything.
    if (!SDL_RenderIsClipEnabled(renderer_)) return true;
    SDL_RenderGetClipRect(renderer_, &clip);
    return SDL_HasIntersection(&box, &clip);
}

void Painter::text(const TextTexture& t, engine::vec2 top_left, engine::color tint) {
    if (tint.a <= 0) return;
    tint_texture(t.texture, tint);
    // The corner is rounded before the ink offset is added: 20.6 with an offset of 3 gives 24.
    SDL_FRect dst{std::round(top_left.x) + t.ink_x, std::round(top_left.y) + t.ink_y, static_cast<float>(t.ink_width),
                  static_cast<float>(t.ink_height)};
    tints_->copy(TintCache::Kind::text, t.picture, t.texture, nullptr, dst);
}

void Painter::end_frame() {
    copies_->end_frame();
    tints_->end_frame();
}

// Works from the entry's size alone, so it also answers while the texture itself is still null.
float Painter::aspect(const std::string& name, float pixels) {
    const SpriteTexture* t = sprites_.get(name, pixels);
    return t && t->height > 0 ? static_cast<float>(t->width) / t->height : 0;
}

}  // namespace present
