#include "present/CopyCache.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "present/DrawState.hpp"
#include "present/RendererChoice.hpp"
#include "present/TintCache.hpp"

namespace present {

namespace {

bool whole_turn(double angle) { return static_cast<int>(angle / 360) == angle / 360; }

// A texture's blending and modulation, kept while the texture is drawn another way.
struct TextureLook {
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Uint8 r = 255, g = 255, b = 255, a = 255;

    static TextureLook of(SDL_Texture* t) {
        TextureLook l;
        SDL_GetTextureBlendMode(t, &l.blend);
        SDL_GetTextureColorMod(t, &l.r, &l.g, &l.b);
        SDL_GetTextureAlphaMod(t, &l.a);
        return l;
    }
    void apply(SDL_Texture* t) const {
        SDL_SetTextureBlendMode(t, blend);
        SDL_SetTextureColorMod(t, r, g, b);
        SDL_SetTextureAlphaMod(t, a);
    }
};

}  // namespace

CopyCache::CopyCache(SDL_Renderer* renderer, TintCache* tints) : renderer_(renderer), tints_(tints) {
    useful_ = is_software_renderer(renderer_, true);
}

CopyCache::~CopyCache() {
    for (auto& [key, c] : copies_) SDL_DestroyTexture(c.texture);
}

// The software renderer's own sizing of a turned picture (its corners' pixel centres turned around
// the centre, the box around them in whole pixels), so that the kept picture lands where SDL's
// would. A whole turn keeps the rectangle.
SDL_Rect CopyCache::turned_box(int w, int h, double angle, SDL_FPoint centre) {
    if (whole_turn(angle)) return {0, 0, w, h};
    const double a = angle * (std::numbers::pi / 180.0), s = std::sin(a), c = std::cos(a);
    double min_x = 1e300, max_x = -1e300, min_y = 1e300, max_y = -1e300;
    for (auto [x, y] : {std::pair{0.5, 0.5}, {w - 0.5, 0.5}, {0.5, h - 0.5}, {w - 0.5, h - 0.5}}) {
        double dx = x - centre.x, dy = y - centre.y;
        double tx = c * dx - s * dy + centre.x, ty = s * dx + c * dy + centre.y;
        min_x = std::min(min_x, tx), max_x = std::max(max_x, tx);
        min_y = std::min(min_y, ty), max_y = std::max(max_y, ty);
    }
    int x0 = static_cast<int>(std::floor(min_x)), x1 = static_cast<int>(std::ceil(max_x));
    int y0 = static_cast<int>(std::floor(min_y)), y1 = static_cast<int>(std::ceil(max_y));
    // A quarter turn swaps the sides exactly (SDL's trigonometry is not trusted there either).
    if (static_cast<int>(angle / 90) == angle / 90) {
        bool quarter = static_cast<int>(angle / 90) % 2 != 0;
        return {x0, y0, quarter ? h : w, quarter ? w : h};
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The picture SDL would blend, made by SDL: the copy drawn unblended into a cleared texture (the
// renderer then writes the turned pixels themselves, transparency included, inside the box).
SDL_Texture* CopyCache::make(SDL_Texture* texture, const SDL_Rect& src, int w, int h, double angle, SDL_FPoint centre,
                             int flip, const SDL_Rect& box) {
    SDL_Texture* out = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, box.w, box.h);
    if (!out) return nullptr;
    const DrawState state(renderer_);
    const TextureLook look = TextureLook::of(texture);
    bool made = SDL_SetRenderTarget(renderer_, out) == 0;
    if (made) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        TextureLook{SDL_BLENDMODE_NONE}.apply(texture);
        SDL_FRect at{static_cast<float>(-box.x), static_cast<float>(-box.y), static_cast<float>(w),
                     static_cast<float>(h)};
        made =
            SDL_RenderCopyExF(renderer_, texture, &src, &at, angle, &centre, static_cast<SDL_RendererFlip>(flip)) == 0;
        look.apply(texture);
    }
    state.restore(renderer_);  // runs the queued copy, with the look it was queued with
    if (!made) {
        SDL_DestroyTexture(out);
        return nullptr;
    }
    SDL_SetTextureBlendMode(out, look.blend);
    return out;
}

// A plain stretched copy cut by the clip rectangle inside the output is stretched by SDL from the
// part of the texture that shows, which the whole stretched picture does not match at the cut.
bool CopyCache::stretched_as_kept(const SDL_Rect& r) const {
    if (!SDL_RenderIsClipEnabled(renderer_)) return true;
    SDL_Rect clip, both;
    SDL_RenderGetClipRect(renderer_, &clip);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const bool inside_clip = SDL_IntersectRect(&r, &clip, &both) && SDL_RectEquals(&both, &r);
    const bool crosses_output = r.x < 0 || r.y < 0 || r.x + r.w > ow || r.y + r.h > oh;
    return inside_clip || crosses_output || !SDL_HasIntersection(&r, &clip);
}

bool CopyCache::draw(unsigned long long picture, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst,
                     double angle, SDL_FPoint centre, int flip) {
    if (!useful_ || SDL_GetRenderTarget(renderer_)) return false;
    // The software renderer cuts the destination to whole pixels this way.
    const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
    if (w <= 0 || h <= 0) return false;
    // Unturned, the centre changes nothing.
    if (whole_turn(angle)) angle = 0, centre = {0, 0};
    if (angle == 0 && flip == 0 && !stretched_as_kept({static_cast<int>(dst.x), static_cast<int>(dst.y), w, h}))
        return false;
    Key key{picture, src.x, src.y, src.w, src.h, w, h, angle, centre.x, centre.y, flip};
    auto it = copies_.find(key);
    if (it == copies_.end()) {
        if (!frames_.may_make()) return false;
        frames_.count_made();
        SDL_Rect box = turned_box(w, h, angle, centre);
        if (box.w <= 0 || box.h <= 0) return false;
        const size_t need = static_cast<size_t>(box.w) * static_cast<size_t>(box.h);
        if (!make_room(need)) return false;
        SDL_Texture* made = make(texture, src, w, h, angle, centre, flip, box);
        if (!made) return false;
        pixels_ += need;
        it = copies_.emplace(key, Copy{made, box, ++pictures_made_, frames_.now()}).first;
    }
    Copy& c = it->second;
    c.last_used = frames_.now();
    TextureLook::of(texture).apply(c.texture);  // the sprite's tint and blending
    SDL_Rect out{static_cast<int>(dst.x) + c.box.x, static_cast<int>(dst.y) + c.box.y, c.box.w, c.box.h};
    if (!tints_) return SDL_RenderCopy(renderer_, c.texture, nullptr, &out) == 0;
    const SDL_FRect at{static_cast<float>(out.x), static_cast<float>(out.y), static_cast<float>(out.w),
                       static_cast<float>(out.h)};
    tints_->copy(TintCache::Kind::kept_copy, c.picture, c.texture, nullptr, at);
    return true;
}

bool CopyCache::make_room(size_t pixels) {
    while (pixels_ + pixels > max_pixels) {
        auto oldest = frames_.oldest(copies_, [](const Copy&) { return true; });
        if (oldest == copies_.end()) return false;  // all on screen now
        pixels_ -= static_cast<size_t>(oldest->second.box.w) * static_cast<size_t>(oldest->second.box.h);
        SDL_DestroyTexture(oldest->second.texture);
        copies_.erase(oldest);
    }
    return true;
}

void CopyCache::end_frame() {
    if (!frames_.next_frame()) return;
    for (auto it = copies_.begin(); it != copies_.end();) {
        if (!frames_.idle(it->second.last_used)) {
            ++it;
            continue;
        }
        pixels_ -= static_cast<size_t>(it->second.box.w) * static_cast<size_t>(it->second.box.h);
        SDL_DestroyTexture(it->second.texture);
        it = copies_.erase(it);
    }
}

}  // namespace present
