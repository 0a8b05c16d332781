#include "present/SpriteCheck.hpp"

#include <SDL.h>

#include "engine/log.hpp"
#include "present/SpriteCache.hpp"

namespace present {

std::vector<std::string> check_sprites(const std::vector<std::string>& asset_roots,
                                       const std::vector<std::string>& names) {
    std::vector<std::string> errors;
    // A small picture in memory to draw on: the check rasterises each sprite once, at a small size.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* soft = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!soft) {
        errors.push_back(std::string("cannot check the sprites: no renderer in memory (") + SDL_GetError() + ")");
    } else {
        engine::Log quiet;
        SpriteCache cache(soft, asset_roots, quiet);
        std::string error;
        for (const auto& name : names)
            if (!cache.check(name, error)) errors.push_back(error);
    }
    if (soft) SDL_DestroyRenderer(soft);
    if (surface) SDL_FreeSurface(surface);
    return errors;
}

}  // namespace present
