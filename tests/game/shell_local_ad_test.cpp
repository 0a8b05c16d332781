// The house advert of the window run.
#include <gtest/gtest.h>

#include "game/game_rig.hpp"
#include "services/LocalAdService.hpp"

namespace {

// Drives the house advert through a running front end. The fixture hands a LocalAdService over to
// the world, keeps a plain pointer to it and collects each answer in results, so a test can
// compare what the card shows with what the caller is told, and when. Answers arrive while frames
// run, so a test has to step the world after show before it looks.
struct AdCardWorld {
    shell_test::ShellWorld w;
    LocalAdService* ads = nullptr;
    std::vector<engine::AdResult> results;
    AdCardWorld() {
        auto service = std::make_unique<LocalAdService>(w.world);
        ads = service.get();
        w.world.set_ads(std::move(service));
    }
    void show() {
        // The callback holds this, so the fixture must stay alive and in place while an advert is
        // pending.
        ads->show("rewardedVideo", [this](engine::AdResult r) { results.push_back(r); });
    }
};

TEST(LocalAdvert, CountsDownToFinishedAndCanBeSkipped) {
    AdCardWorld a;
    a.show();
    EXPECT_TRUE(a.results.empty()) << "never answers inside show";
    a.w.frame();
    EXPECT_TRUE(a.w.shown("AdCard"));
    EXPECT_TRUE(a.ads->showing());
    EXPECT_EQ(a.w.text("AdCountdown"), "5");
    // About 2.5 s of the five are left here, and the label must say 3, not the cut-off 2.
    a.w.run(2.5);
    EXPECT_EQ(a.w.text("AdCountdown"), "3");
    a.w.run(2.6);
    EXPECT_FALSE(a.w.shown("AdCard"));
    ASSERT_EQ(a.results, (std::vector<engine::AdResult>{engine::AdResult::finished}));
    EXPECT_FALSE(a.ads->showing());

    a.show();
    a.w.run(1);
    a.w.tap("SkipAd");
    a.w.frame();
    EXPECT_FALSE(a.w.shown("AdCard"));
    EXPECT_EQ(a.results.back(), engine::AdResult::skipped);
    a.w.run(6);
    EXPECT_EQ(a.results.size(), 2u) << "one answer per advert";
}

TEST(LocalAdvert, OneAdvertAtATimeAndTheCardSurvivesASceneSwitch) {
    AdCardWorld a;
    a.w.boot();
    a.show();
    a.w.frame();
    a.show();  // a second one while the first plays
    EXPECT_TRUE(a.results.empty());
    a.w.frame();
    EXPECT_EQ(a.results, (std::vector<engine::AdResult>{engine::AdResult::failed}));
    a.w.world.switch_scene_now("Title");
    EXPECT_TRUE(a.w.shown("AdCard"));
    a.w.run(5.2);
    EXPECT_EQ(a.results.back(), engine::AdResult::finished);
}

}  // namespace
