#include "present/WindowRun.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#endif

#include "engine/resources.hpp"
#include "engine/world.hpp"
#include "present/FrameStats.hpp"
#include "present/InputMapper.hpp"
#include "present/Letterbox.hpp"
#include "present/PicturesAhead.hpp"
#include "present/Renderer.hpp"
#include "present/RendererChoice.hpp"
#include "present/Screenshot.hpp"
#include "present/SpriteCache.hpp"
#include "present/ThreadClock.hpp"

namespace present {

namespace {

constexpr double longest_frame = 0.1;
constexpr double frame_without_vsync = 1.0 / 60;
constexpr Uint32 video_systems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER;
constexpr int min_width = 320, min_height = 180;  // the smallest window opened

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
    const WindowOptions options;
    SDL_Window* window;
    SDL_Renderer* sdl;
    Renderer renderer;
    InputMapper input;
    FrameStats stats;
    bool shot_pending;
    std::function<void()> first_frame_hook;
    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    const bool thread_clock = ThreadClock::available();
    Uint64 last = SDL_GetPerformanceCounter();
    bool vsync_ = true;  // the browser's frames wait for the display

    Session(engine::World& w, WindowOptions o, SDL_Window* win, SDL_Renderer* r)
        : world(w),
          options(std::move(o)),
          window(win),
          sdl(r),
          renderer(r, w.resources().roots(), w.log()),
          shot_pending(!options.screenshot_path.empty()),
          first_frame_hook(options.after_first_frame) {}

    void focus_lost() {
        if (options.on_focus_lost) options.on_focus_lost();
    }
    void focus_gained() {
        if (options.on_focus_gained) options.on_focus_gained();
    }

    void poll() {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        input.set_window_size(w, h);
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) world.device().quit();
            if (e.type == SDL_WINDOWEVENT) {
                // A hidden window (a minimised one, a browser tab in the background) is left as a lost focus is.
                auto what = e.window.event;
                if (what == SDL_WINDOWEVENT_FOCUS_LOST || what == SDL_WINDOWEVENT_HIDDEN) focus_lost();
                if (what == SDL_WINDOWEVENT_FOCUS_GAINED || what == SDL_WINDOWEVENT_SHOWN) focus_gained();
            }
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
        else world.log().error("screenshot: " + error);
    }

    // One frame: events, the frame's real time (at most longest_frame), the world's frame, presenting.
    // False once the game has quit.
    bool step() {
        poll();
        if (world.device().quit_requested) return false;
        Uint64 now = SDL_GetPerformanceCounter();
        double delta = std::min((now - last) / ticks, longest_frame);
        last = now;
        if (options.before_frame) options.before_frame(world.time().real_time);
        const Uint64 begun = SDL_GetPerformanceCounter();
        const double begun_cpu = thread_clock ? ThreadClock::seconds() : 0;
        world.frame(delta);
        const Uint64 drawn = SDL_GetPerformanceCounter();
        const double drawn_cpu = thread_clock ? ThreadClock::seconds() : 0;
        SDL_RenderPresent(sdl);
        const Uint64 shown = SDL_GetPerformanceCounter();
        const double shown_cpu = thread_clock ? ThreadClock::seconds() : 0;
        if (first_frame_hook) std::exchange(first_frame_hook, nullptr)();
        // Presenting with vsync waits for the display: that frame's cost ends where the present begins.
        // Kept only when asked for: a long session would otherwise hold every frame's time.
        if (!options.frame_stats_path.empty()) {
            const double wall = static_cast<double>((vsync_ ? drawn : shown) - begun) / ticks;
            const double cpu = thread_clock ? (vsync_ ? drawn_cpu : shown_cpu) - begun_cpu : wall;
            stats.add(world.scenes().active_name(), world.time().real_time, cpu, wall);
        }
        return true;
    }

    // The desktop's loop. SDL's software renderer reports vsync but presents at once: it is paced by hand.
    void loop() {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(sdl, &info);
        // SDL's software renderer reports vsync but presents at once: it is paced by hand.
        const bool vsync =
            (info.flags & SDL_RENDERER_PRESENTVSYNC) && !(info.flags & SDL_RENDERER_SOFTWARE) && options.fps == 0;
        const double paced_frame = options.fps > 0 ? 1.0 / options.fps : frame_without_vsync;
        if (options.fps > 0) SDL_RenderSetVSync(sdl, 0);  // the clock paces, above the display's rate too
        vsync_ = vsync;
        for (;;) {
            Uint64 started = SDL_GetPerformanceCounter();
            if (!step()) break;
            double spent = (SDL_GetPerformanceCounter() - started) / ticks;
            if (!vsync && spent < paced_frame) SDL_Delay(static_cast<Uint32>((paced_frame - spent) * 1000));
        }
    }
};

// The window and its renderer, closed in the reverse order.
struct OpenWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    int status = 0;

    OpenWindow(engine::World& world, const WindowOptions& options) {
        if (SDL_InitSubSystem(video_systems) != 0) {
            status = fail(world, "cannot start the video system");
            return;
        }
        // The browser's pixels are finer than its page's (the device's pixel ratio): draw at the finer.
        Uint32 flags =
            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        window = SDL_CreateWindow("Barnguard", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  std::max(options.width, min_width), std::max(options.height, min_height), flags);
        if (!window) {
            status = fail(world, "cannot open a window");
            return;
        }
        set_icon(window, world);
        sdl = make_window_renderer(window, world.log());
        if (!sdl) status = fail(world, "cannot draw in the window");
    }
    ~OpenWindow() {
        if (sdl) SDL_DestroyRenderer(sdl);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(video_systems);
    }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;
};

// Fingers are taken as fingers only: SDL's copies of them as mouse clicks (and of clicks as
// fingers) would press a second widget, or the same one twice.
void touch_is_not_a_mouse() {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
}

#ifdef __EMSCRIPTEN__
// In the browser the page's frame callback (paced by the display) runs the frames; the window
// and the session live as long as the page.
struct PageRun {
    OpenWindow open;
    std::unique_ptr<Session> session;
    std::function<void(int)> on_end;

    void end(int status) {
        if (session) {
            emscripten_cancel_main_loop();
            emscripten_set_visibilitychange_callback(nullptr, false, nullptr);
            session->world.set_draw(nullptr);
        }
        auto done = std::move(on_end);
        delete this;
        if (done) done(status);
    }
};

void page_frame(void* arg) {
    auto* run = static_cast<PageRun*>(arg);
    try {
        if (!run->session->step()) run->end(0);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "barnguard: %s\n", e.what());
        run->end(1);
    }
}

// A tab sent to the background gets no more frames: its stage is paused at once, in one more frame.
EM_BOOL page_visibility(int, const EmscriptenVisibilityChangeEvent* e, void* arg) {
    auto* run = static_cast<PageRun*>(arg);
    if (e->hidden) {
        run->session->focus_lost();
        page_frame(arg);
    }
    return EM_FALSE;
}
#endif

}  // namespace

int run_window(engine::World& world, const WindowOptions& options) {
    touch_is_not_a_mouse();
    // A window of the size asked for draws the canvas at that size; a fullscreen one's size is
    // known only once it is open.
    auto ahead = options.fullscreen ? nullptr
                                    : std::make_unique<PicturesAhead>(world, std::max(options.width, min_width),
                                                                      std::max(options.height, min_height));
    OpenWindow open(world, options);
    if (open.status != 0) return open.status;
    Session session(world, options, open.window, open.sdl);
    session.renderer.sprites().adopt(std::move(ahead));
    if (options.before_first_frame) options.before_first_frame();
    world.set_draw([&session] { session.draw(); });
    session.loop();
    world.set_draw(nullptr);
    std::string error;
    if (!options.frame_stats_path.empty() && !session.stats.write(options.frame_stats_path, error)) {
        world.log().error("window: " + error);
        std::fprintf(stderr, "barnguard: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

#ifdef __EMSCRIPTEN__
void start_page_run(engine::World& world, WindowOptions options, std::function<void(int status)> on_end) {
    touch_is_not_a_mouse();
    auto* run = new PageRun{OpenWindow(world, options), nullptr, std::move(on_end)};
    if (run->open.status != 0) return run->end(run->open.status);
    run->session = std::make_unique<Session>(world, std::move(options), run->open.window, run->open.sdl);
    Session* session = run->session.get();
    if (session->options.before_first_frame) session->options.before_first_frame();
    world.set_draw([session] { session->draw(); });
    emscripten_set_visibilitychange_callback(run, false, page_visibility);
    emscripten_set_main_loop_arg(page_frame, run, 0, false);
}
#endif

}  // namespace present
