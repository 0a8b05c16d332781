// Start-up: from nothing to the first frame on screen, as a run starts (the settings store, the
// resources and the scenes, the start-up check of the game's data, the "Boot" scene), then the
// first frame and its drawing onto a 1280 x 720 image in memory, the way the window draws it.
// The logo the first frame shows stays up three seconds by design; that wait is not counted.
// Each step is timed on its own too, so that a slow start-up says where its time goes.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/AssetCheck.hpp"
#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "engine/resources.hpp"
#include "engine/world.hpp"
#include "present/Letterbox.hpp"
#include "present/Renderer.hpp"

namespace {

app::Options HeadlessOptions() {
    app::Options o;
    o.headless = true;
    o.settings = ":memory:";
    return o;
}

// A software canvas of the window's logical size.
struct Canvas {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(present::Letterbox::canvas_width),
                                                          static_cast<int>(present::Letterbox::canvas_height), 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    ~Canvas() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
};

double Seconds(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

void StartUpToFirstDrawnFrame(benchmark::State& state) {
    const app::Options options = HeadlessOptions();
    double setup = 0, first_frame = 0, drawing = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        auto world = std::make_unique<engine::World>();
        app::setup_world(*world, options, app::executable_path(nullptr));
        setup += Seconds(t0);
        auto t1 = std::chrono::steady_clock::now();
        world->frame(1.0 / 60);
        first_frame += Seconds(t1);
        auto t2 = std::chrono::steady_clock::now();
        Canvas canvas;
        if (!canvas.renderer) {
            state.SkipWithError("no software renderer");
            break;
        }
        present::Renderer renderer(canvas.renderer, world->resources().roots(), world->log());
        renderer.draw(*world);
        SDL_RenderFlush(canvas.renderer);
        drawing += Seconds(t2);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["setup_ms"] = setup * 1000 / n;
    state.counters["first_frame_ms"] = first_frame * 1000 / n;
    state.counters["drawing_ms"] = drawing * 1000 / n;
}

// The start-up check of the game's data alone (every scene built once in a scratch world, every
// sprite they name read and rasterised small): the part of the set-up that grows with the art.
void AssetCheck(benchmark::State& state) {
    const std::vector<std::string> roots = engine::Resources::default_roots(app::executable_path(nullptr));
    for (auto _ : state) app::check_assets(roots);
}

}  // namespace

BENCHMARK(StartUpToFirstDrawnFrame)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(AssetCheck)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
