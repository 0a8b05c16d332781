#include "present/TintCache.hpp"

#include <SDL.h>

#include "present/DrawState.hpp"
#include "present/RendererChoice.hpp"

namespace present {

TintCache::TintCache(SDL_Renderer* renderer, SDL_Surface* output) : renderer_(renderer), blender_(renderer, output) {
    useful_ = is_software_renderer(renderer_, true);
}

TintCache::~TintCache() {
    for (auto& [key, t] : tinted_)
        if (t.texture) SDL_DestroyTexture(t.texture);
}

size_t TintCache::size() const {
    size_t n = 0;
    for (auto& [key, t] : tinted_) n += t.texture != nullptr;
    return n;
}

// A blended copy onto the window, tinted, at the picture's own size: the copies the plain
// per-pixel blender draws. `tint` is the modulation, packed as an ARGB pixel.
bool TintCache::worth_keeping(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, Uint32& tint) const {
    if (!useful_ || SDL_GetRenderTarget(renderer_)) return false;
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    SDL_GetTextureBlendMode(texture, &blend);
    if ((r & g & b & a) == 255 || a == 0 || blend != SDL_BLENDMODE_BLEND) return false;
    int w = 0, h = 0;
    if (src) w = src->w, h = src->h;
    else if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0) return false;
    // The software renderer cuts the destination to whole pixels this way.
    if (static_cast<int>(dst.w) != w || static_cast<int>(dst.h) != h) return false;
    tint = static_cast<Uint32>(a) << 24 | static_cast<Uint32>(r) << 16 | static_cast<Uint32>(g) << 8 | b;
    return true;
}

// The whole picture tinted by SDL: copied unblended, with its modulation, into a cleared texture
// (the renderer then writes the tinted pixels themselves, transparency included).
SDL_Texture* TintCache::make(SDL_Texture* texture) {
    int w = 0, h = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0 || w <= 0 || h <= 0) return nullptr;
    SDL_Texture* out = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!out) return nullptr;
    const DrawState state(renderer_);
    bool made = SDL_SetRenderTarget(renderer_, out) == 0;
    if (made) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        made = SDL_RenderCopy(renderer_, texture, nullptr, nullptr) == 0;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    state.restore(renderer_);  // runs the queued copy, with the blending it was queued with
    if (!made) {
        SDL_DestroyTexture(out);
        return nullptr;
    }
    SDL_SetTextureBlendMode(out, SDL_BLENDMODE_BLEND);
    return out;
}

void TintCache::copy(Kind kind, unsigned long long picture, SDL_Texture* texture, const SDL_Rect* src,
                     const SDL_FRect& dst) {
    Uint32 tint = 0;
    if (!worth_keeping(texture, src, dst, tint)) {
        SDL_RenderCopyF(renderer_, texture, src, &dst);
        return;
    }
    auto [it, fresh] = tinted_.try_emplace(Key{kind, picture, tint});
    Tinted& t = it->second;
    if (!t.texture) {
        // A tint seen in every frame for a while has settled; one missing a frame starts again.
        const unsigned long long now = frames_.now();
        if (fresh || t.last_used + 1 < now) t.since = now;
        const bool settled = now - t.since >= settle_frames;
        int w = 0, h = 0;
        SDL_QueryTexture(texture, nullptr, nullptr, &w, &h);
        const long long pixels = static_cast<long long>(w) * h;
        if (settled && frames_.may_make() && (frames_.made() == 0 || pixels_this_frame_ + pixels <= pixels_per_frame)) {
            frames_.count_made();
            pixels_this_frame_ += pixels;
            t.texture = make_room(pixels) ? make(texture) : nullptr;
            if (t.texture) t.pixels = pixels, pixels_ += pixels;
        }
    }
    t.last_used = frames_.now();
    if (!t.texture) {
        if (!blender_.draw(static_cast<int>(kind), picture, texture, src, dst, tint))
            SDL_RenderCopyF(renderer_, texture, src, &dst);
        return;
    }
    SDL_RenderCopyF(renderer_, t.texture, src, &dst);
}

bool TintCache::make_room(long long pixels) {
    while (pixels_ + pixels > max_pixels) {
        auto oldest = frames_.oldest(tinted_, [](const Tinted& t) { return t.texture != nullptr; });
        if (oldest == tinted_.end()) return false;  // all on screen now
        pixels_ -= oldest->second.pixels;
        SDL_DestroyTexture(oldest->second.texture);
        tinted_.erase(oldest);
    }
    return true;
}

void TintCache::end_frame() {
    blender_.end_frame();
    pixels_this_frame_ = 0;
    if (!frames_.next_frame()) return;
    for (auto it = tinted_.begin(); it != tinted_.end();) {
        // A tint that has not settled is forgotten once it is not seen; a kept copy after a while.
        if (!frames_.idle(it->second.last_used, it->second.texture != nullptr)) {
            ++it;
            continue;
        }
        if (it->second.texture) SDL_DestroyTexture(it->second.texture);
        pixels_ -= it->second.pixels;
        it = tinted_.erase(it);
    }
}

}  // namespace present
