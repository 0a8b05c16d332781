// The engine's frame loop under load: a busy scene per frame, and the cost of one routine resume.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace {

constexpr int kObjects = 10000;
constexpr double kFrame = 1.0 / 60;

// An actor of the busy scene: a frame hook that moves it a little, and a one-second routine
// like the stage clock, started at a different moment of the second for each actor.
struct Ticker : engine::Component {
    int index = 0;
    int64_t* seconds = nullptr;
    void on_create() override { launch(tick()); }
    void on_frame() override {
        engine::vec3 p = object().local_position();
        p.x += static_cast<float>(world().time().frame_delta);
        object().set_local_position(p);
    }
    engine::Routine tick() {
        co_await engine::wait_seconds((index % 60) / 60.0);
        for (;;) {
            ++*seconds;
            co_await engine::wait_seconds(1);
        }
    }
};

void BM_FrameOfABusyScene(benchmark::State& state) {
    engine::World world;
    int64_t seconds = 0;
    world.begin_build();  // on_create runs once the fields are set, as for a scene's objects
    for (int i = 0; i < kObjects; ++i) {
        auto& t = world.create_object("actor").add_component<Ticker>();
        t.index = i;
        t.seconds = &seconds;
    }
    world.end_build();
    for (int i = 0; i < 120; ++i) world.frame(kFrame);  // past every first frame
    int64_t before = seconds;
    for (auto _ : state) world.frame(kFrame);
    state.counters["resumes_per_frame"] =
        benchmark::Counter(static_cast<double>(seconds - before) / static_cast<double>(state.iterations()));
    state.counters["live_routines"] = static_cast<double>(world.scheduler().live_count());
}
BENCHMARK(BM_FrameOfABusyScene)->Unit(benchmark::kMicrosecond);

// One host with many routines that all resume every frame: the frame's time over the resumes is
// the cost of a resume (the wait's bookkeeping included).
struct Host : engine::Component {};

engine::Routine every_frame_by_seconds(int64_t* n) {
    for (;;) {
        co_await engine::wait_seconds(kFrame);
        ++*n;
    }
}

engine::Routine every_frame_by_frames(int64_t* n) {
    for (;;) {
        co_await engine::next_frame();
        ++*n;
    }
}

template <engine::Routine (*Make)(int64_t*)>
void BM_RoutineResume(benchmark::State& state) {
    engine::World world;
    Host& host = world.create_object("host").add_component<Host>();
    int64_t resumes = 0;
    for (int i = 0; i < kObjects; ++i) host.launch(Make(&resumes));
    world.frame(kFrame);
    int64_t before = resumes;
    for (auto _ : state) world.frame(kFrame);
    double n = static_cast<double>(resumes - before);
    state.SetItemsProcessed(static_cast<int64_t>(n));
    // Seconds per resume ("73n" reads 73 ns).
    state.counters["per_resume"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_RoutineResume, every_frame_by_seconds)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RoutineResume, every_frame_by_frames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
