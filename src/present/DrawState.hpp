#pragma once
#include <SDL.h>

namespace present {

// The renderer's target and drawing state, put back after a picture is made off screen.
struct DrawState {
    SDL_Texture* target;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Uint8 r = 0, g = 0, b = 0, a = 0;

    explicit DrawState(SDL_Renderer* renderer) : target(SDL_GetRenderTarget(renderer)) {
        SDL_GetRenderDrawBlendMode(renderer, &blend);
        SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    }
    void restore(SDL_Renderer* renderer) const {
        SDL_SetRenderTarget(renderer, target);
        SDL_SetRenderDrawBlendMode(renderer, blend);
        SDL_SetRenderDrawColor(renderer, r, g, b, a);
    }
};

}  // namespace present
