// The window run on SDL's offscreen video driver: frames run, draw in their drawing phase, and end
// when the game quits.
#include <gtest/gtest.h>

#include "engine/camera.hpp"
#include "engine/component.hpp"
#include "engine/scene_object.hpp"
#include "present/WindowRun.hpp"
#include "present_test_util.hpp"

namespace {

TEST(WindowRun, RunsFramesUntilTheGameQuitsAndSavesWhatTheWindowShows) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    present_test::TempAssets assets("window");
    engine::World world;
    assets.use_in(world);
    world.create_object("Main Camera").add_component<engine::Camera>().background = {1, 0, 0, 1};

    present::WindowOptions options;
    options.screenshot_path = assets.path("window.png");
    options.screenshot_at = 0;
    std::vector<double> starts;
    options.before_frame = [&](double t) {
        starts.push_back(t);
        if (starts.size() == 3) world.device().quit();  // the third frame still runs
    };
    std::vector<uint64_t> after_first;  // the frames done when the after-first-frame work ran
    options.after_first_frame = [&] { after_first.push_back(world.time().frame); };
    EXPECT_EQ(present::run_window(world, options), 0);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(world.time().frame, 3u);
    EXPECT_EQ(starts[0], 0.0);
    EXPECT_EQ(after_first, std::vector<uint64_t>{1}) << "once, behind the first frame";
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i], starts[i - 1]);
        EXPECT_LE(starts[i] - starts[i - 1], 0.1 + 1e-9) << "frames are at most 0.1 s long";
    }
    present_test::Picture shot(options.screenshot_path);
    ASSERT_TRUE(shot.loaded());
    EXPECT_EQ(shot.width(), 1280);
    EXPECT_TRUE(present_test::near(shot.at(640, 360), {255, 0, 0})) << shot.at(640, 360);
    world.frame(1.0 / 60);  // the window's drawing is unhooked once it closes
}

}  // namespace
