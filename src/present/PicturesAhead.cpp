#include "present/PicturesAhead.hpp"

#include <SDL.h>

#include <system_error>
#include <utility>

#include "engine/log.hpp"
#include "engine/resources.hpp"
#include "engine/world.hpp"
#include "present/Parallel.hpp"
#include "present/Renderer.hpp"

namespace present {

PicturesAhead::PicturesAhead(engine::World& world, int width, int height) {
    // Nothing is drawn for good: a pixel is canvas enough.
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* sdl = canvas ? SDL_CreateSoftwareRenderer(canvas) : nullptr;
    if (sdl) {
        // A missing sprite is told by the window's own renderer when it draws it, not here.
        engine::Log unheard;
        Renderer lister(sdl, world.resources().roots(), unheard);
        wanted_ = lister.pictures_wanted(world, width, height);
    }
    if (sdl) SDL_DestroyRenderer(sdl);
    if (canvas) SDL_FreeSurface(canvas);
    made_.assign(wanted_.size(), nullptr);
    if (wanted_.empty()) return;
    prepare_picture_threads();
    try {
        worker_ = std::thread([this] {
            SurfaceFormatHold hold;
            run_in_parallel(wanted_.size(), [this](size_t i) {
                std::string error;  // the window's renderer tries again and tells it
                made_[i] = wanted_[i].file.rasterise(wanted_[i].size, error);
            });
        });
    } catch (const std::system_error&) {}  // no thread to be had: the first frame makes them
}

PicturesAhead::~PicturesAhead() {
    wait();
    for (SDL_Surface* s : made_) SDL_FreeSurface(s);
}

void PicturesAhead::wait() {
    if (worker_.joinable()) worker_.join();
}

SDL_Surface* PicturesAhead::take(const std::string& path, int size) {
    wait();
    for (size_t i = 0; i < wanted_.size(); ++i)
        if (made_[i] && wanted_[i].size == size && wanted_[i].file.path == path)
            return std::exchange(made_[i], nullptr);
    return nullptr;
}

}  // namespace present
