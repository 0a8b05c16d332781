/*
 * Makes PNGs by two routes: a world drawn through a temporary software renderer into a surface, or
 * pixels read back from a renderer that already exists. Both end in write_png, and both report
 * failure by returning false with a message in error, which stays untouched on success.
 */
#include "present/Screenshot.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/resources.hpp"
#include "engine/world.hpp"
#include "present/Letterbox.hpp"
#include "present/Renderer.hpp"

namespace present {

namespace {

bool write_png(SDL_Surface* surface, const std::string& png_path, std::string& error) {
    if (IMG_SavePNG(surface, png_path.c_str()) == 0) return true;
    error = "cannot write " + png_path + " (" + IMG_GetError() + ")";
    return false;
}

}  // namespace

bool save_screenshot(engine::World& world, const std::string& png_path, std::string& error) {
    const int w = static_cast<int>(Letterbox::canvas_width), h = static_cast<int>(Letterbox::canvas_height);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        error = std::string("cannot make an image in memory (") + SDL_GetError() + ")";
        return false;
    }
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surface);
    if (!soft) {
        error = std::string("cannot draw on an image in memory (") + SDL_GetError() + ")";
        SDL_FreeSurface(surface);
        return false;
    }
    {
        // The inner block destroys the Renderer, and the textures it made on soft, before soft
        // itself goes. The surface is freed last because soft draws straight into its pixels.
        Renderer renderer(soft, world.resources().roots(), world.log());
        renderer.draw(world);
        // SDL queues draw commands; without the flush the surface could be saved before they have
        // run.
        SDL_RenderFlush(soft);
    }
    SDL_DestroyRenderer(soft);
    bool ok = write_png(surface, png_path, error);
    SDL_FreeSurface(surface);
    return ok;
}

bool save_renderer_area(SDL_Renderer* renderer, int x, int y, int width, int height, const std::string& png_path,
                        std::string& error) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        error = std::string("cannot make an image in memory (") + SDL_GetError() + ")";
        return false;
    }
    SDL_Rect area{x, y, width, height};
    bool ok = SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, surface->pixels, surface->pitch) == 0;
    if (!ok) error = std::string("cannot read the window's pixels (") + SDL_GetError() + ")";
    // A failed read skips the write, so error keeps the first cause.
    ok = ok && write_png(surface, png_path, error);
    SDL_FreeSurface(surface);
    return ok;
}

}  // namespace present
