#include "present/WindowRun.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "engine/resources.hpp"
#include "engine/world.hpp"
#include "present/FrameStats.hpp"
#include "present/InputMapper.hpp"
#include "present/Letterbox.hpp"
#include "present/Renderer.hpp"
#include "present/RendererChoice.hpp"
#include "present/Screenshot.hpp"
#include "present/SpriteCache.hpp"

namespace present {

namespace {

constexpr double longest_frame = 0.1;
constexpr double frame_without_vsync = 1.0 / 60;
constexpr Uint32 video_systems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;

int fail(engine::World& world, const std::string& what) {
    std::string text = what + " (" + SDL_GetError() + ")";
    world.log().error("window: " + text);
    std::fprintf(stderr, "barnguard: %s\n", text.c_str());
    return 1;
}

void set_icon(SDL_Window* window, engine::World& world) {
    auto path = world.resources().find_asset("sprites/icon.svg");
    if (!path) return;
    std::string error;
    if (SDL_Surface* icon = SpriteCache::load_surface(*path, 64, error)) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    } else {
        world.log().error("window icon: " + error);
    }
}

void toggle_fullscreen(SDL_Window* window) {
    bool on = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// What a frame of the window run needs.
struct Session {
    engine::World& world;
    const WindowOptions& options;
    SDL_Window* window;
    SDL_Renderer* sdl;
    Renderer renderer;
    InputMapper input;
    FrameStats stats;
    bool shot_pending;

    Session(engine::World& w, const WindowOptions& o, SDL_Window* win, SDL_Renderer* r)
        : world(w), options(o), window(win), sdl(r), renderer(r, w.resources().roots(), w.log()),
          shot_pending(!o.screenshot_path.empty()) {}

    void poll() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        input.set_window_size(w, h);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) world.device().quit();
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && options.on_focus_lost)
                options.on_focus_lost();
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED && options.on_focus_gained)
                options.on_focus_gained();
            if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F11) toggle_fullscreen(window);
            if (!options.input_off) input.handle(e, world.input());
        }
        if (!options.input_off) input.update(world.input());
        if (world.device().never_sleep && SDL_IsScreenSaverEnabled()) SDL_DisableScreenSaver();
    }

    void draw() {
        renderer.draw(world);
        if (shot_pending && world.time().real_time >= options.screenshot_at) screenshot();
    }

    void screenshot() {
        shot_pending = false;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(sdl, &w, &h);
        Letterbox box(w, h);
        std::string error;
        if (save_renderer_area(sdl, static_cast<int>(box.left()), static_cast<int>(box.top()),
                               static_cast<int>(box.width()), static_cast<int>(box.height()), options.screenshot_path,
                               error))
            world.log().info("screenshot saved: " + options.screenshot_path);
        else
            world.log().error("screenshot: " + error);
    }

    void loop() {
        const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(sdl, &info);
        // SDL's software renderer reports vsync but presents at once: it is paced by hand.
        const bool vsync =
            (info.flags & SDL_RENDERER_PRESENTVSYNC) && !(info.flags & SDL_RENDERER_SOFTWARE) && options.fps == 0;
        const double paced_frame = options.fps > 0 ? 1.0 / options.fps : frame_without_vsync;
        if (options.fps > 0) SDL_RenderSetVSync(sdl, 0);  // the clock paces, above the display's rate too
        Uint64 last = SDL_GetPerformanceCounter();
        while (!world.device().quit_requested) {
            poll();
            if (world.device().quit_requested) break;
            Uint64 now = SDL_GetPerformanceCounter();
            double delta = std::min((now - last) / ticks, longest_frame);
            last = now;
            if (options.before_frame) options.before_frame(world.time().real_time);
            Uint64 begun = SDL_GetPerformanceCounter();
            world.frame(delta);
            Uint64 drawn = SDL_GetPerformanceCounter();
            SDL_RenderPresent(sdl);
            Uint64 shown = SDL_GetPerformanceCounter();
            // Presenting with vsync waits for the display: that frame's cost ends where the present begins.
            stats.add(world.scenes().active_name(), world.time().real_time, ((vsync ? drawn : shown) - begun) / ticks);
            double spent = (shown - now) / ticks;
            if (!vsync && spent < paced_frame) SDL_Delay(static_cast<Uint32>((paced_frame - spent) * 1000));
        }
    }
};

}  // namespace

int run_window(engine::World& world, const WindowOptions& options) {
    if (SDL_InitSubSystem(video_systems) != 0) return fail(world, "cannot start the video system");
    Uint32 flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window = SDL_CreateWindow("Barnguard", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          std::max(options.width, 320), std::max(options.height, 180), flags);
    if (!window) {
        int status = fail(world, "cannot open a window");
        SDL_QuitSubSystem(video_systems);
        return status;
    }
    set_icon(window, world);
    SDL_Renderer* sdl = make_window_renderer(window, world.log());
    int status = 0;
    if (!sdl) {
        status = fail(world, "cannot draw in the window");
    } else {
        Session session(world, options, window, sdl);
        world.set_draw([&session] { session.draw(); });
        session.loop();
        world.set_draw(nullptr);
        std::string error;
        if (!options.frame_stats_path.empty() && !session.stats.write(options.frame_stats_path, error)) {
            world.log().error("window: " + error);
            std::fprintf(stderr, "barnguard: %s\n", error.c_str());
            status = 1;
        }
    }
    if (sdl) SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(video_systems);
    return status;
}

}  // namespace present
