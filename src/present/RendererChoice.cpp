#include "present/RendererChoice.hpp"

#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/log.hpp"

namespace present {

namespace {

constexpr unsigned gl_renderer = 0x1F01;  // GL_RENDERER: the name of the driver that draws

// Whether this machine has a graphics device node at all. Without one, OpenGL on X11 or Wayland
// can only be Mesa drawing on the CPU, and loading it just to find that out costs its memory.
bool has_graphics_device() {
    std::error_code ec;
    for (auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        std::string name = e.path().filename().string();
        if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec);
}

bool is_desktop_video() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
}

// The OpenGL driver's name when the renderer's OpenGL draws on the CPU; empty otherwise.
std::string software_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned);
    auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = get_string ? get_string(gl_renderer) : nullptr;
    if (!name) return {};
    std::string text(reinterpret_cast<const char*>(name));
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (text.find(cpu) != std::string::npos) return text;
    return {};
}

SDL_Renderer* software(SDL_Window* window, engine::Log& log, const std::string& why) {
    log.info("window: " + why + "; drawing with SDL's software renderer");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");  // the window's own pixels, not an OpenGL texture
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

bool is_software_renderer(SDL_Renderer* renderer, bool with_targets) {
    SDL_RendererInfo info{};
    return renderer && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
           (!with_targets || (info.flags & SDL_RENDERER_TARGETTEXTURE));
}

SDL_Renderer* make_window_renderer(SDL_Window* window, engine::Log& log) {
    const bool by_hand = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    if (!by_hand && is_desktop_video() && !has_graphics_device())
        return software(window, log, "no graphics device (/dev/dri), so OpenGL would draw on the CPU");
    if (SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)) {
        std::string cpu = by_hand ? std::string() : software_gl(r);
        if (cpu.empty()) return r;
        SDL_DestroyRenderer(r);
        return software(window, log, "OpenGL draws on the CPU here (" + cpu + ")");
    }
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace present
