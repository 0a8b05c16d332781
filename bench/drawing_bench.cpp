// What drawing one frame costs, on SDL's software renderer (the one a window without a GPU uses),
// measured on a frame that stays the same: stage 110 played by the autoplay player for 20 s
// (seed 1, headless, 1/60 s frames), then stopped, and that frame drawn again and again into a
// 1280x720 picture of the window's pixel format. Each iteration is the window's frame without the
// copy to the screen: the game's drawing calls, then SDL running them (SDL_RenderFlush, which is
// what SDL_RenderPresent spends its time in). The same frame every time, so that instruction counts
// compare two builds exactly:
//   valgrind --tool=callgrind --toggle-collect='*StageFrameDrawn*' build/bench/drawing_bench
//     --benchmark_filter=StageFrameDrawn
// and divide by the calls of DrawnFrame inside it (the stage is set up before the benchmarks run).
//
// DRAWING_BENCH_PNG=FILE saves the frame drawn, to compare two builds' pictures pixel by pixel.
//
// Beside it, the floor: the same frame's cost with nothing drawn but the clear (what any frame of
// this size costs on this renderer).
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "app/autoplay/Autoplay.hpp"
#include "engine/resources.hpp"
#include "engine/world.hpp"
#include "present/Renderer.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr double kPlayed = 20;
constexpr int kWidth = 1280, kHeight = 720;

app::Options StageOptions() {
    app::Options o;
    o.headless = true;
    o.settings = ":memory:";
    o.seed = 1;
    for (auto [key, value] : {std::pair<std::string, int>{"IS_FIRST", 1}, {"STAGE", 110}}) {
        app::SettingOverride s{key, std::to_string(value)};
        s.is_int = true;
        s.int_value = value;
        o.overrides.push_back(s);
    }
    o.overrides.push_back({"Language", "ENGLISH"});
    return o;
}

// Stage 110 after 20 s of autoplay, drawn on a software renderer over a picture in memory.
class FrozenStage {
public:
    FrozenStage() : options_(StageOptions()) {
        app::setup_world(world_, options_, app::executable_path(nullptr));
        app::Autoplay bot(world_);
        for (double t = 0; t < kPlayed; t += kFrame) {
            bot.before_frame(t);
            world_.frame(kFrame);
        }
        if (world_.scenes().active_name() != "InGame") throw std::runtime_error("the stage is not on");
        // The pixel format of a window's surface on a 24-bit X display.
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
        soft_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (!soft_) throw std::runtime_error(std::string("no software renderer: ") + SDL_GetError());
        renderer_ = std::make_unique<present::Renderer>(soft_, world_.resources().roots(), world_.log());
        // The first frames rasterise what the scene holds and draw the map's pieces around the view
        // (one a frame); the measured ones only draw.
        for (int i = 0; i < 30; ++i) DrawnFrame();
        if (const char* png = std::getenv("DRAWING_BENCH_PNG"))
            if (IMG_SavePNG(surface_, png) != 0) throw std::runtime_error(std::string(png) + ": " + IMG_GetError());
    }
    ~FrozenStage() {
        renderer_.reset();
        if (soft_) SDL_DestroyRenderer(soft_);
        if (surface_) SDL_FreeSurface(surface_);
    }

    [[gnu::noinline]] void DrawnFrame() {
        renderer_->draw(world_);
        SDL_RenderFlush(soft_);
    }

    [[gnu::noinline]] void ClearedFrame() {
        SDL_SetRenderDrawColor(soft_, 0, 0, 0, 255);
        SDL_RenderClear(soft_);
        SDL_RenderFlush(soft_);
    }

private:
    app::Options options_;
    engine::World world_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* soft_ = nullptr;
    std::unique_ptr<present::Renderer> renderer_;
};

FrozenStage& Stage() {
    static FrozenStage stage;
    return stage;
}

void StageFrameDrawn(benchmark::State& state) {
    FrozenStage& stage = Stage();
    for (auto _ : state) stage.DrawnFrame();
}
BENCHMARK(StageFrameDrawn)->Unit(benchmark::kMillisecond);

void ClearOnlyFrame(benchmark::State& state) {
    FrozenStage& stage = Stage();
    for (auto _ : state) stage.ClearedFrame();
}
BENCHMARK(ClearOnlyFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Stage();  // played and rasterised outside the measured functions
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
