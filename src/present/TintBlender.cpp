#include "present/TintBlender.hpp"

#include <SDL.h>

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "present/DrawState.hpp"
#include "present/RendererChoice.hpp"

namespace present {

namespace {

#if defined(__SSE2__)
// x / 255, rounded down, for 0 <= x <= 255 * 255 in each 16-bit lane.
__m128i div255(__m128i x) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Two pixels, one channel a lane (blue, green, red, alpha for each).
__m128i blend_two(__m128i s, __m128i d, __m128i mod) {
    const __m128i max = _mm_set1_epi16(255), colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    s = div255(_mm_mullo_epi16(s, mod));
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    __m128i p = div255(_mm_mullo_epi16(s, a));
    __m128i q = div255(_mm_mullo_epi16(d, _mm_sub_epi16(max, a)));
    return _mm_and_si128(_mm_add_epi16(p, q), colour);
}
#endif

}  // namespace

// Per channel, as SDL's plain blender of a tinted ARGB picture onto RGB888 pixels: the colour and
// the alpha modulated (c * m / 255), the colour weighted by that alpha (c * a / 255), the pixel
// under it by the rest ((255 - a) * d / 255), each rounded down; the top byte left 0. A factor of
// 255 changes nothing in that arithmetic, so the cases SDL tells apart need no branch here.
void TintBlender::blend_row(const Uint32* src, Uint32* dst, int n, Uint32 mod) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i m = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(mod)), zero);
    for (; x + 4 <= n; x += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + x));
        const __m128i lo = blend_two(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), m);
        const __m128i hi = blend_two(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), m);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
    }
#endif
    const Uint32 mr = mod >> 16 & 255, mg = mod >> 8 & 255, mb = mod & 255, ma = mod >> 24;
    for (; x < n; ++x) {
        const Uint32 s = src[x], d = dst[x];
        const Uint32 a = (s >> 24) * ma / 255;
        const Uint32 r = ((s >> 16 & 255) * mr / 255) * a / 255 + (255 - a) * (d >> 16 & 255) / 255;
        const Uint32 g = ((s >> 8 & 255) * mg / 255) * a / 255 + (255 - a) * (d >> 8 & 255) / 255;
        const Uint32 b = ((s & 255) * mb / 255) * a / 255 + (255 - a) * (d & 255) / 255;
        dst[x] = r << 16 | g << 8 | b;
    }
}

TintBlender::TintBlender(SDL_Renderer* renderer, SDL_Surface* output) : renderer_(renderer), given_output_(output) {
    useful_ = is_software_renderer(renderer_, true);
}

TintBlender::~TintBlender() = default;

// The surface the renderer draws the window into: its window's, at the renderer's size, in the
// layout the blend is written for.
SDL_Surface* TintBlender::output() const {
    SDL_Surface* s = given_output_;
    if (!s) {
        SDL_Window* window = SDL_RenderGetWindow(renderer_);
        s = window ? SDL_GetWindowSurface(window) : nullptr;
    }
    int w = 0, h = 0;
    if (!s || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || s->w != w || s->h != h) return nullptr;
    return s->format->format == SDL_PIXELFORMAT_RGB888 ? s : nullptr;
}

// The picture's own pixels, read back through a target texture (textures cannot be read).
bool TintBlender::make(Kept& k, SDL_Texture* texture) {
    Uint32 format = 0;
    int w = 0, h = 0;
    if (SDL_QueryTexture(texture, &format, nullptr, &w, &h) != 0 || format != SDL_PIXELFORMAT_ARGB8888) return false;
    SDL_Texture* out = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!out) return false;
    const DrawState state(renderer_);
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    std::vector<Uint32> pixels(static_cast<size_t>(w) * h);
    bool made = SDL_SetRenderTarget(renderer_, out) == 0;
    if (made) {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        made = SDL_RenderCopy(renderer_, texture, nullptr, nullptr) == 0 &&
               SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4) == 0;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(texture, r, g, b);
        SDL_SetTextureAlphaMod(texture, a);
    }
    state.restore(renderer_);
    SDL_DestroyTexture(out);
    if (!made) return false;
    k.pixels = std::move(pixels);
    k.w = w, k.h = h;
    return true;
}

bool TintBlender::draw(int kind, unsigned long long picture, SDL_Texture* texture, const SDL_Rect* src,
                       const SDL_FRect& dst, Uint32 tint) {
    if (!useful_ || SDL_GetRenderTarget(renderer_)) return false;
    int tw = 0, th = 0;
    if (SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th) != 0 || tw * th < least_pixels) return false;
    float sx = 1, sy = 1;
    SDL_Rect view{};
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_RenderGetViewport(renderer_, &view);
    if (sx != 1 || sy != 1 || view.x != 0 || view.y != 0) return false;
    SDL_Surface* out = output();
    if (!out) return false;
    // Kept only once the picture is seen drawn with another tint in the frame before.
    auto [it, fresh] = kept_.try_emplace(Key{kind, picture});
    Kept& k = it->second;
    const unsigned long long now = frames_.now();
    const bool changing = !fresh && k.last_used + 1 == now && k.last_tint != tint;
    if (k.last_used != now) k.last_tint = tint;
    k.last_used = now;
    if (k.pixels.empty()) {
        if (!changing || !frames_.may_make()) return false;
        frames_.count_made();
        if (!make(k, texture)) return false;
    }
    // SDL's blit: the source part inside the picture, the destination cut to the clip.
    SDL_Rect from = src ? *src : SDL_Rect{0, 0, k.w, k.h};
    SDL_Rect to{static_cast<int>(dst.x), static_cast<int>(dst.y), from.w, from.h};
    const SDL_Rect whole{0, 0, k.w, k.h};
    SDL_Rect inside{};
    if (!SDL_IntersectRect(&from, &whole, &inside)) return true;
    to.x += inside.x - from.x, to.y += inside.y - from.y, to.w = inside.w, to.h = inside.h;
    from = inside;
    SDL_Rect clip{0, 0, view.w, view.h}, cut{};
    if (SDL_RenderIsClipEnabled(renderer_)) {
        SDL_Rect set{};
        SDL_RenderGetClipRect(renderer_, &set);
        if (!SDL_IntersectRect(&clip, &set, &clip)) return true;
    }
    if (!SDL_IntersectRect(&to, &clip, &cut)) return true;
    from.x += cut.x - to.x, from.y += cut.y - to.y;
    SDL_RenderFlush(renderer_);  // what is queued lies under this copy
    if (SDL_MUSTLOCK(out) && SDL_LockSurface(out) != 0) return false;
    for (int y = 0; y < cut.h; ++y) {
        const Uint32* row = k.pixels.data() + static_cast<size_t>(from.y + y) * k.w + from.x;
        auto* under = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + (cut.y + y) * out->pitch) + cut.x;
        blend_row(row, under, cut.w, tint);
    }
    if (SDL_MUSTLOCK(out)) SDL_UnlockSurface(out);
    return true;
}

void TintBlender::end_frame() {
    if (!frames_.next_frame()) return;
    std::erase_if(kept_, [&](const auto& e) { return frames_.idle(e.second.last_used, !e.second.pixels.empty()); });
}

}  // namespace present
