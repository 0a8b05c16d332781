#include "present/SpriteCheck.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/resources.hpp"
#include "present/Parallel.hpp"
#include "present/SpriteCache.hpp"

namespace present {

// Each sprite is read and rasterised once at a small size, on as many cores as there are: the
// cost is mostly parsing the files, and the files are independent.
std::vector<std::string> check_sprites(const std::vector<std::string>& asset_roots,
                                       const std::vector<std::string>& names) {
    const engine::Resources resources(asset_roots);
    IMG_Init(IMG_INIT_PNG);  // once here: the loader's own start-up is not made for many threads
    std::vector<std::string> found(names.size());
    SurfaceFormatHold hold;
    run_in_parallel(names.size(), [&](size_t i) {
        SpriteFile file = SpriteFile::read(resources, names[i]);
        if (!file.error.empty()) {
            found[i] = file.error;
            return;
        }
        if (SDL_Surface* s = file.rasterise(SpriteCache::check_size, found[i])) SDL_FreeSurface(s);
    });
    std::vector<std::string> errors;
    for (auto& e : found)
        if (!e.empty()) errors.push_back(e);
    return errors;
}

}  // namespace present
