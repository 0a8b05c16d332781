#include "present/SoftwareFan.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "present/RendererChoice.hpp"

namespace present {

namespace {

// A point as the software renderer holds a triangle's corner: its whole pixel (the position
// truncated), in half pixels, so that a pixel's centre falls on whole numbers too.
struct Half {
    int x, y;
};

Half half(const SDL_Vertex& v) { return {static_cast<int>(v.position.x) * 2, static_cast<int>(v.position.y) * 2}; }

int cross(Half a, Half b, int cx, int cy) { return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x); }

// The fill rule: a pixel centre on an edge belongs to the triangle only on its top and left edges.
bool top_left(Half a, Half b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// A colour channel interpolated across a row: the whole part of N / area, kept without dividing.
struct Channel {
    std::int64_t q = 0, rest = 0, step_q = 0, step_rest = 0;
    void start(std::int64_t n, std::int64_t d, std::int64_t area) {
        q = floor_div(n, area), rest = n - q * area;
        step_q = floor_div(d, area), step_rest = d - step_q * area;
    }
    void next(std::int64_t area) {
        q += step_q, rest += step_rest;
        if (rest >= area) rest -= area, ++q;
    }
};

}  // namespace

// The scratch pixels of the mesh's box.
struct SoftwareFan::Area {
    Uint8* pixels;
    int pitch;
    SDL_Rect box;
};

// One triangle as the software renderer fills it unblended into an ARGB picture, pixel for pixel:
// the same corners, edge values, fill rule and colour interpolation (the whole part of the
// weighted sum over the area). Only the pixels inside each row are visited, and the colours step
// along the row instead of being divided out at every pixel.
void SoftwareFan::fill_triangle(const Area& out, const SDL_Vertex& v0, const SDL_Vertex& v1, const SDL_Vertex& v2) {
    const Half d0 = half(v0), d1 = half(v1), d2 = half(v2);
    int area = cross(d0, d1, d2.x, d2.y);
    if (area == 0) return;
    const int min_x = std::min({d0.x, d1.x, d2.x}), max_x = std::max({d0.x, d1.x, d2.x});
    const int min_y = std::min({d0.y, d1.y, d2.y}), max_y = std::max({d0.y, d1.y, d2.y});
    SDL_Rect r{min_x / 2, min_y / 2, (max_x - min_x) / 2, (max_y - min_y) / 2};
    if (!SDL_IntersectRect(&r, &out.box, &r)) return;
    const bool clockwise = area > 0;
    area = std::abs(area);
    const int sign = clockwise ? 1 : -1;
    const std::int64_t sx[3] = {sign * (d1.y - d2.y) * 2, sign * (d2.y - d0.y) * 2, sign * (d0.y - d1.y) * 2};
    const std::int64_t sy[3] = {sign * (d2.x - d1.x) * 2, sign * (d0.x - d2.x) * 2, sign * (d1.x - d0.x) * 2};
    const int px = r.x * 2 + 1, py = r.y * 2 + 1;
    std::int64_t row[3] = {sign * static_cast<std::int64_t>(cross(d1, d2, px, py)),
                           sign * static_cast<std::int64_t>(cross(d2, d0, px, py)),
                           sign * static_cast<std::int64_t>(cross(d0, d1, px, py))};
    const int bias[3] = {top_left(d1, d2, clockwise) ? 0 : -1, top_left(d2, d0, clockwise) ? 0 : -1,
                         top_left(d0, d1, clockwise) ? 0 : -1};
    const SDL_Color c[3] = {v0.color, v1.color, v2.color};
    auto weighted = [&](const std::int64_t w[3], Uint8 SDL_Color::*k) {
        return w[0] * (c[0].*k) + w[1] * (c[1].*k) + w[2] * (c[2].*k);
    };
    // The three weights of a pixel always add up to the area: where the corners share their colour
    // (a cone fading in alpha alone), that colour is every pixel's, exactly.
    const bool one_colour = c[0].r == c[1].r && c[1].r == c[2].r && c[0].g == c[1].g && c[1].g == c[2].g &&
                            c[0].b == c[1].b && c[1].b == c[2].b;
    const Uint32 rgb = static_cast<Uint32>(c[0].r) << 16 | static_cast<Uint32>(c[0].g) << 8 | c[0].b;
    for (int y = 0; y < r.h; ++y, row[0] += sy[0], row[1] += sy[1], row[2] += sy[2]) {
        // The row's pixels inside all three edges: x with row[i] + bias[i] + x * sx[i] >= 0.
        std::int64_t lo = 0, hi = r.w;
        for (int i = 0; i < 3; ++i) {
            const std::int64_t at = row[i] + bias[i];
            if (sx[i] == 0) {
                if (at < 0) hi = 0;
            } else if (sx[i] > 0) {
                lo = std::max(lo, -floor_div(at, sx[i]));
            } else {
                hi = std::min(hi, floor_div(at, -sx[i]) + 1);
            }
        }
        if (lo >= hi) continue;
        const std::int64_t w[3] = {row[0] + lo * sx[0], row[1] + lo * sx[1], row[2] + lo * sx[2]};
        Channel red, green, blue, alpha;
        alpha.start(weighted(w, &SDL_Color::a), weighted(sx, &SDL_Color::a), area);
        auto* pixel = reinterpret_cast<Uint32*>(out.pixels + (r.y + y - out.box.y) * out.pitch) + (r.x - out.box.x);
        if (one_colour) {
            for (std::int64_t x = lo; x < hi; ++x, alpha.next(area))
                pixel[x] = static_cast<Uint32>(alpha.q << 24) | rgb;
            continue;
        }
        red.start(weighted(w, &SDL_Color::r), weighted(sx, &SDL_Color::r), area);
        green.start(weighted(w, &SDL_Color::g), weighted(sx, &SDL_Color::g), area);
        blue.start(weighted(w, &SDL_Color::b), weighted(sx, &SDL_Color::b), area);
        for (std::int64_t x = lo; x < hi; ++x) {
            pixel[x] = static_cast<Uint32>(alpha.q << 24 | red.q << 16 | green.q << 8 | blue.q);
            red.next(area), green.next(area), blue.next(area), alpha.next(area);
        }
    }
}

bool SoftwareFan::plain_view() const {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_Rect view{};
    SDL_RenderGetViewport(renderer_, &view);
    return sx == 1 && sy == 1 && view.x == 0 && view.y == 0;
}

SoftwareFan::SoftwareFan(SDL_Renderer* renderer) : renderer_(renderer) { useful_ = is_software_renderer(renderer_); }

SoftwareFan::~SoftwareFan() {
    if (scratch_) SDL_DestroyTexture(scratch_);
}

bool SoftwareFan::scratch_for(int width, int height) {
    if (scratch_ && width <= width_ && height <= height_) return true;
    if (scratch_) SDL_DestroyTexture(scratch_);
    width_ = std::max(width, width_);
    height_ = std::max(height, height_);
    scratch_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width_, height_);
    if (!scratch_) return false;
    SDL_SetTextureBlendMode(scratch_, SDL_BLENDMODE_BLEND);
    return true;
}

bool SoftwareFan::draw(const SDL_Vertex* vertices, int count, const int* indices, int index_count) {
    if (!useful_ || SDL_GetRenderTarget(renderer_) != nullptr || !plain_view()) return false;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || !scratch_for(w, h)) return false;
    // The renderer puts each point on the whole pixel its position truncates to; a triangle covers
    // columns and rows from its least to (not including) its greatest.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (int i = 0; i < index_count; ++i) {
        const SDL_FPoint p = vertices[indices[i]].position;
        x0 = std::min(x0, static_cast<int>(p.x)), x1 = std::max(x1, static_cast<int>(p.x));
        y0 = std::min(y0, static_cast<int>(p.y)), y1 = std::max(y1, static_cast<int>(p.y));
    }
    // One colour all over: the renderer may draw such triangles as rectangles, so it draws them.
    bool one_colour = true;
    for (int i = 1; i < count && one_colour; ++i) {
        const SDL_Color a = vertices[i].color, b = vertices[0].color;
        one_colour = a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    }
    if (one_colour) return false;
    SDL_Rect box{x0, y0, x1 - x0, y1 - y0}, output{0, 0, w, h}, clip{};
    const bool clipped = SDL_RenderIsClipEnabled(renderer_);
    if (clipped) SDL_RenderGetClipRect(renderer_, &clip);
    if (!SDL_IntersectRect(&box, &output, &box) || (clipped && !SDL_IntersectRect(&box, &clip, &box))) return true;

    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(scratch_, &box, &pixels, &pitch) != 0) return false;
    Area area{static_cast<Uint8*>(pixels), pitch, box};
    for (int y = 0; y < box.h; ++y) std::memset(area.pixels + y * pitch, 0, static_cast<size_t>(box.w) * 4);
    for (int i = 0; i + 2 < index_count; i += 3)
        fill_triangle(area, vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]]);
    SDL_UnlockTexture(scratch_);
    SDL_RenderCopy(renderer_, scratch_, &box, &box);
    return true;
}

}  // namespace present
