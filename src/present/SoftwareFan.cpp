#include "present/SoftwareFan.hpp"

#include <SDL.h>

#include <algorithm>
#include <climits>

namespace present {

SoftwareFan::SoftwareFan(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info{};
    useful_ = renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
              SDL_RenderTargetSupported(renderer_);
}

SoftwareFan::~SoftwareFan() {
    if (scratch_) SDL_DestroyTexture(scratch_);
}

bool SoftwareFan::scratch_for(int width, int height) {
    if (scratch_ && width <= width_ && height <= height_) return true;
    if (scratch_) SDL_DestroyTexture(scratch_);
    width_ = std::max(width, width_);
    height_ = std::max(height, height_);
    scratch_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
    if (!scratch_) return false;
    SDL_SetTextureBlendMode(scratch_, SDL_BLENDMODE_BLEND);
    return true;
}

bool SoftwareFan::draw(const SDL_Vertex* vertices, int count, const int* indices, int index_count) {
    if (!useful_ || SDL_GetRenderTarget(renderer_) != nullptr) return false;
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
    SDL_Rect box{x0, y0, x1 - x0, y1 - y0}, output{0, 0, w, h}, clip{};
    const bool clipped = SDL_RenderIsClipEnabled(renderer_);
    if (clipped) SDL_RenderGetClipRect(renderer_, &clip);
    if (!SDL_IntersectRect(&box, &output, &box) || (clipped && !SDL_IntersectRect(&box, &clip, &box))) return true;

    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetRenderDrawBlendMode(renderer_, &blend);
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(renderer_, &r, &g, &b, &a);
    SDL_SetRenderTarget(renderer_, scratch_);
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderFillRect(renderer_, &box);
    SDL_RenderGeometry(renderer_, nullptr, vertices, count, indices, index_count);
    SDL_SetRenderTarget(renderer_, nullptr);  // the output's own clip comes back with it
    SDL_RenderCopy(renderer_, scratch_, &box, &box);
    SDL_SetRenderDrawBlendMode(renderer_, blend);
    SDL_SetRenderDrawColor(renderer_, r, g, b, a);
    return true;
}

}  // namespace present
