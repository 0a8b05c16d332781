// The real game, headless, in a running stage: the frame cost with the stage's own wolves (stages
// 101, 105 and 110 have 2, 4 and 6 of them, the later ones dashing, howling and with birds), and
// a whole 300-second stage, each given as the real-time factor (seconds of play per second of CPU).
//
// The run starts as a player's would: the lobby of a returning player, the advert page, the stage.
// A wolf's cone is drawn only when a view shows it, and its rays are cast then (headless, never);
// WholeStageConesDrawn plays the same stage drawing every cone in every frame, the most a window
// could ask.
//
// An idle farmer is caught within seconds, which ends play; to keep the stage running the way a
// moving player does, the farmer is teleported every two seconds to the track spot farthest from
// every wolf (the console's `teleport spot I`), and the last-minute offer and the roulette are
// declined when they pause the game. A farmer caught anyway starts a fresh stage, off the clock.
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <string>

#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "app/Script.hpp"
#include "app/ScriptDriver.hpp"
#include "common/GameFramework.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "stage/InGameMgr.hpp"

namespace {

constexpr double kFrame = 1.0 / 60;
constexpr int kKeepAliveFrames = 120;
constexpr double kStageSeconds = 300;

app::Options StageOptions(int stage, unsigned long long seed) {
    app::Options o;
    o.headless = true;
    o.settings = ":memory:";
    o.seed = seed;
    for (auto [key, value] : {std::pair<std::string, std::string>{"IS_FIRST", "1"},
                              {"Language", "ENGLISH"},
                              {"STAGE", std::to_string(stage)}}) {
        app::SettingOverride s{key, value};
        if (key != "Language") {
            s.is_int = true;
            s.int_value = std::stoi(value);
        }
        o.overrides.push_back(s);
    }
    return o;
}

// One game from start-up into a running stage.
class RunningStage {
public:
    RunningStage(int stage, unsigned long long seed, bool draw_cones = false) : options_(StageOptions(stage, seed)) {
        app::setup_world(world_, options_, app::executable_path(nullptr));
        taps_ = std::make_unique<app::ScriptDriver>(
            world_, app::parse_script("3.2 tap OpenAdverPage\n3.3 tap StartGame\n", "stage_bench"), "stage_bench");
        while (!Playing() && t_ < 20) Advance();
        if (!Playing()) throw std::runtime_error("the stage did not start");
        KeepAlive();
        if (draw_cones) DrawCones();
    }

    // One measured frame (apart, so that a profiler can count the stage's frames alone:
    // valgrind --tool=callgrind --toggle-collect='*RunningStage::Frame*').
    [[gnu::noinline]] void Frame() { Advance(); }

    // One frame of 1/60 s, and the player's part every two seconds.
    void Advance() {
        taps_->before_frame(t_);
        world_.frame(kFrame);
        t_ += kFrame;
        if (++frames_ % kKeepAliveFrames == 0 && Playing()) KeepAlive();
    }

    bool Playing() {
        InGameMgr* stage = GameFramework::gameMgr;
        return world_.scenes().active_name() == "InGame" && stage && !stage->IsFailed();
    }

private:
    // Every wolf's cone (the stage's pool, made with the stage) shaped where the window draws.
    void DrawCones() {
        for (auto& root : world_.roots()) root->get_components_in_children(cones_, true);
        world_.set_draw([this] {
            for (const engine::MeshDisplay* cone : cones_)
                if (cone->visible && cone->object().active()) cone->shape_now();
        });
    }

    void KeepAlive() {
        InGameMgr& stage = *GameFramework::gameMgr;
        if (world_.time_scale() == 0 && stage.uiCtr) {
            stage.uiCtr->CloseDoubleTimeUI();
            stage.uiCtr->CloseRouletteAdPanel();
        }
        int best = -1;
        float best_room = -1;
        for (size_t i = 0; i < stage.wolfTrackSpotList.size(); ++i) {
            engine::vec3 spot = stage.wolfTrackSpotList[i]->position();
            float room = std::numeric_limits<float>::max();
            for (engine::SceneObject* wolf : stage.WolfActivePool)
                if (engine::SceneObject* body = wolf->child(0))
                    room = std::min(room, engine::distance(spot, body->position()));
            if (room > best_room) {
                best_room = room;
                best = static_cast<int>(i);
            }
        }
        if (best >= 0) world_.console().run("teleport spot " + std::to_string(best));
    }

    app::Options options_;
    engine::World world_;
    std::unique_ptr<app::ScriptDriver> taps_;
    double t_ = 0;
    long frames_ = 0;
    std::vector<engine::MeshDisplay*> cones_;
};

// Frames of a running stage, one per iteration.
void StageFrame(benchmark::State& state) {
    const int stage = static_cast<int>(state.range(0));
    unsigned long long seed = 1;
    auto run = std::make_unique<RunningStage>(stage, seed);
    for (auto _ : state) {
        run->Frame();
        if (!run->Playing()) {
            state.PauseTiming();
            run.reset();
            run = std::make_unique<RunningStage>(stage, ++seed);
            state.ResumeTiming();
        }
    }
    state.counters["stages"] = static_cast<double>(seed);
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrame, benchmark::Counter::kIsRate);
}

// A whole stage: 300 seconds of play, from the clock's first tick to its last.
void PlayWholeStage(benchmark::State& state, bool draw_cones) {
    const int stage = static_cast<int>(state.range(0));
    unsigned long long seed = 1;
    double played = 0;
    for (auto _ : state) {
        long frames = 0;
        while (frames * kFrame < kStageSeconds) {
            state.PauseTiming();
            auto run = std::make_unique<RunningStage>(stage, seed++, draw_cones);
            state.ResumeTiming();
            while (run->Playing() && frames * kFrame < kStageSeconds) {
                run->Frame();
                ++frames;
            }
            state.PauseTiming();
            run.reset();
            state.ResumeTiming();
        }
        played += static_cast<double>(frames) * kFrame;
    }
    state.counters["stages"] = static_cast<double>(seed - 1);
    state.counters["x_realtime"] = benchmark::Counter(played, benchmark::Counter::kIsRate);
}

void WholeStage(benchmark::State& state) { PlayWholeStage(state, false); }
void WholeStageConesDrawn(benchmark::State& state) { PlayWholeStage(state, true); }

}  // namespace

BENCHMARK(StageFrame)->Arg(101)->Arg(105)->Arg(110)->Unit(benchmark::kMicrosecond);
BENCHMARK(WholeStage)->Arg(101)->Arg(110)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(WholeStageConesDrawn)->Arg(110)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
