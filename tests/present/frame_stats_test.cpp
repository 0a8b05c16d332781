// What the window run's frames cost: the summary's figures, the settling second of every scene left
// out, and the file the window run writes at its end.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "engine/camera.hpp"
#include "engine/scene_object.hpp"
#include "present/FrameStats.hpp"
#include "present/ThreadClock.hpp"
#include "present/WindowRun.hpp"
#include "present_test_util.hpp"

namespace {

using present::FrameStats;

// Frames of one scene from t = 1 s on (the first second is the scene's settling), `ms` each.
FrameStats settled(const std::vector<double>& ms) {
    FrameStats s;
    s.add("Stage", 0, 0.5, 0.5);  // the scene begins: left out
    double t = 1;
    for (double m : ms) s.add("Stage", t += 1.0 / 60, m / 1000, m / 1000);
    return s;
}

TEST(FrameStats, SummarisesTheFramesByNearestRank) {
    std::vector<double> hundred;
    for (int i = 1; i <= 100; ++i) hundred.push_back(i);  // 1 .. 100 ms
    struct Case {
        const char* name;
        std::vector<double> ms;
        long frames;
        double mean, p50, p95, p99, max;
        long over;
    } cases[] = {
        {"none", {}, 0, 0, 0, 0, 0, 0, 0},
        {"one frame is every percentile", {3}, 1, 3, 3, 3, 3, 3, 0},
        {"order does not matter", {9, 1, 5}, 3, 5, 5, 9, 9, 9, 0},
        {"1 to 100 ms", hundred, 100, 50.5, 50, 95, 99, 100, 84},
        {"the budget itself is not over it", {16.7, 16.8, 2}, 3, 35.5 / 3, 16.7, 16.8, 16.8, 16.8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameStats::Summary s = settled(c.ms).summary();
        EXPECT_EQ(s.frames, c.frames);
        EXPECT_NEAR(s.mean_ms, c.mean, 1e-3);
        EXPECT_NEAR(s.p50_ms, c.p50, 1e-3);
        EXPECT_NEAR(s.p95_ms, c.p95, 1e-3);
        EXPECT_NEAR(s.p99_ms, c.p99, 1e-3);
        EXPECT_NEAR(s.max_ms, c.max, 1e-3);
        EXPECT_EQ(s.over_budget, c.over);
    }
}

TEST(FrameStats, LeavesOutTheFirstSecondOfEveryScene) {
    FrameStats s;
    s.add("Boot", 0.0, 0.050, 0.050);   // building the logo
    s.add("Boot", 0.9, 0.040, 0.040);   // still settling
    s.add("Boot", 1.0, 0.002, 0.002);   // counted
    s.add("Title", 1.2, 0.080, 0.080);  // a new scene settles again
    s.add("Title", 2.1, 0.030, 0.030);
    s.add("Title", 2.3, 0.004, 0.004);  // counted
    s.add("Boot", 2.4, 0.090, 0.090);   // back to an earlier scene: it settles once more
    s.add("Boot", 3.5, 0.006, 0.006);   // counted
    FrameStats::Summary sum = s.summary();
    EXPECT_EQ(sum.frames, 3);
    EXPECT_NEAR(sum.max_ms, 6, 1e-4);
    EXPECT_NEAR(sum.mean_ms, 4, 1e-4);
}

TEST(FrameStats, JsonHoldsEveryFigure) {
    nlohmann::json j = nlohmann::json::parse(settled({2, 4, 20}).json());
    EXPECT_EQ(j.at("frames"), 3);
    EXPECT_NEAR(j.at("mean_ms").get<double>(), 26.0 / 3, 1e-3);
    EXPECT_NEAR(j.at("p50_ms").get<double>(), 4, 1e-3);
    EXPECT_NEAR(j.at("p95_ms").get<double>(), 20, 1e-3);
    EXPECT_NEAR(j.at("p99_ms").get<double>(), 20, 1e-3);
    EXPECT_NEAR(j.at("max_ms").get<double>(), 20, 1e-3);
    EXPECT_EQ(j.at("over_budget"), 1);
    EXPECT_EQ(j.at("wall").at("max_ms"), j.at("max_ms")) << "no time was taken away: the clocks agree";
    EXPECT_EQ(j.size(), 8u);
}

// A frame the system interrupted costs the game only what it ran: the wall clock's figures show
// the interruption, the CPU's do not, and each is summarised from its own clock.
TEST(FrameStats, KeepsTheCpuClockApartFromTheWallClock) {
    FrameStats s;
    s.add("Stage", 0, 0.5, 0.5);
    s.add("Stage", 1.0, 0.003, 0.003);
    s.add("Stage", 1.1, 0.004, 0.040);  // 36 ms given to another program mid-frame
    s.add("Stage", 1.2, 0.005, 0.005);
    FrameStats::Summary cpu = s.summary(), wall = s.wall_summary();
    EXPECT_EQ(cpu.frames, 3);
    EXPECT_EQ(wall.frames, 3);
    EXPECT_NEAR(cpu.max_ms, 5, 1e-6);
    EXPECT_NEAR(cpu.mean_ms, 4, 1e-6);
    EXPECT_EQ(cpu.over_budget, 0);
    EXPECT_NEAR(wall.max_ms, 40, 1e-6);
    EXPECT_NEAR(wall.p50_ms, 5, 1e-6);
    EXPECT_EQ(wall.over_budget, 1);
    nlohmann::json j = nlohmann::json::parse(s.json());
    EXPECT_NEAR(j.at("max_ms").get<double>(), 5, 1e-3);
    EXPECT_NEAR(j.at("wall").at("max_ms").get<double>(), 40, 1e-3);
    EXPECT_EQ(j.at("wall").at("over_budget"), 1);
}

// The CPU clock counts the thread's work and not its waits.
TEST(FrameStats, TheThreadClockCountsWorkNotSleep) {
    if (!present::ThreadClock::available()) GTEST_SKIP() << "no thread CPU clock here";
    const double before_sleep = present::ThreadClock::seconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_LT(present::ThreadClock::seconds() - before_sleep, 0.1);
    // Work until the clock has counted 20 ms (or give up after 10 s of the wall clock).
    const double before_work = present::ThreadClock::seconds();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    volatile double sink = 0;
    while (present::ThreadClock::seconds() - before_work < 0.02 && std::chrono::steady_clock::now() < deadline)
        for (int i = 0; i < 10000; ++i) sink = sink + i;
    EXPECT_GE(present::ThreadClock::seconds() - before_work, 0.02);
}

TEST(FrameStats, TheWindowRunWritesThemAtItsEndAndSaysWhenItCannot) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    present_test::TempAssets assets("frame_stats");
    for (bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "a folder that does not exist");
        engine::World world;
        assets.use_in(world);
        world.create_object("Main Camera").add_component<engine::Camera>();
        present::WindowOptions options;
        options.frame_stats_path = assets.path(writable ? "stats.json" : "missing/stats.json");
        int frames = 0;
        options.before_frame = [&](double) {
            if (++frames == 3) world.device().quit();
        };
        EXPECT_EQ(present::run_window(world, options), writable ? 0 : 1);
        std::ifstream in(options.frame_stats_path);
        EXPECT_EQ(in.good(), writable);
        if (!writable) continue;
        nlohmann::json j = nlohmann::json::parse(in);
        EXPECT_EQ(j.at("frames"), 0) << "three frames are all within the scene's first second";
        EXPECT_TRUE(j.contains("p99_ms"));
        EXPECT_TRUE(j.at("wall").contains("p99_ms"));
    }
}

}  // namespace
