// The dash and the ultrasonic wave: once in every 30 seconds of a life, and only as the stage allows.
#include <gtest/gtest.h>

#include "actor_world_test.hpp"
#include "engine/destination_setter.hpp"
#include "engine/path_agent.hpp"

using namespace actortest;
using Mode = WolfMgr::TrackMode;

namespace {

// Frames (from the start of the stage) at which each dash began, and how long each lasted.
struct Dashes {
    // The two vectors grow together, so index k names the same dash in both; a dash still running
    // when the watch ends counts just the frames seen.
    std::vector<int> starts, lengths;
};

// Steps the world a frame at a time and reads a dash from the path's top speed: a rise above 3
// opens an entry, and each fast frame lengthens it.
Dashes Watch(ActorWorld& w, WolfMgr& wolf, int frames) {
    Dashes d;
    bool fast = false;
    for (int f = 0; f < frames; ++f) {
        w.Frames(1);
        bool now = wolf.path->max_speed > 3;
        if (now && !fast) {
            d.starts.push_back(f);
            d.lengths.push_back(0);
        }
        // Safe on an empty start, since the first fast frame has just pushed its entry.
        if (now) ++d.lengths.back();
        fast = now;
        // Only the speeds 2 and 4 may occur, which is what makes 3 a clean dividing line.
        EXPECT_TRUE(wolf.path->max_speed == 2 || wolf.path->max_speed == 4) << wolf.path->max_speed;
    }
    return d;
}

}  // namespace

TEST(WolfSkills, OneDashOfOneSecondInEveryThirtySeconds) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 1, /*dash=*/true);
    // 5 seconds of waiting, two windows of 30, and one more so that a dash begun at the very end
    // of the second can finish.
    Dashes d = Watch(w, rig.Wolf(), 66 * 60);
    ASSERT_EQ(d.starts.size(), 2u);
    const int launch = 5 * 60;  // the dash routine starts with the active life
    for (size_t k = 0; k < 2; ++k) {
        // With launch at 300, the first start must fall in 299 to 2100 and the second in 2099 to
        // 3900, a frame of slack at either end.
        EXPECT_GE(d.starts[k], launch + static_cast<int>(k) * 30 * 60 - 1);
        EXPECT_LT(d.starts[k], launch + static_cast<int>(k + 1) * 30 * 60 + 1);
        EXPECT_NEAR(d.lengths[k], 60, 1);
    }
    // Tighter than the windows, which alone would let the starts lie 3601 frames apart (299 and
    // 3900); here 3541 is the most.
    EXPECT_LE(d.starts[1] - d.starts[0], 59 * 60 + 1);
}

TEST(WolfSkills, AStageWithoutSkillsNeverDashesOrHowls) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 1);
    // Long enough to cover the 5 second wait and one whole 30 second window.
    Dashes d = Watch(w, rig.Wolf(), 40 * 60);
    EXPECT_TRUE(d.starts.empty());
    EXPECT_FALSE(rig.Wolf().running(rig.Wolf().DashSkillRoutine));
    EXPECT_FALSE(rig.Wolf().running(rig.Wolf().WaveSkillRoutine));
}

TEST(WolfSkills, TheWaveLuresARoamingWolfToTheFarmerFirstThenToAHouse) {
    struct Case {
        const char* what;
        // The table sets the farmer's limit below 5.0, while a house at exactly 5.0 still counts.
        float farmer;  // distance below the wolf
        float house;   // 0: none
        bool chasing;
        const char* target;  // "farmer", "house", "unchanged"
        bool mark;
    };
    const Case cases[] = {{"farmer at 4.9", 4.9f, 0, false, "farmer", true},
                          {"farmer and house at 5.0", 5.0f, 5.0f, false, "house", false},
                          {"nothing near", 5.0f, 0, false, "unchanged", false},
                          {"chasing", 4.9f, 0, true, "unchanged", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActorWorld w;
        StageRig rig(w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 1, false, /*wave=*/true);
        WolfMgr& wolf = rig.Wolf();
        w.Seconds(5.1);
        wolf.stop(wolf.TrackingRoutine);  // held still where it stands, in its mode
        wolf.path->can_search = false;
        vec3 at = wolf.object().position();
        SceneObject& chased = w.world.create_object("Chased");
        // 9 units is inside the chase's 10-unit rule; farther off, TrackPlayer would fall back to
        // roaming at once.
        chased.set_position(at + vec3{0, 9, 0});
        if (c.chasing) {
            wolf.TrackPlayer(&chased);
            // TrackPlayer sets the wolf tracking again, so it is stopped a second time; the wait
            // for the wave can outlast a nine-second chase.
            wolf.stop(wolf.TrackingRoutine);
            wolf.path->can_search = false;
        }
        SceneObject* house = c.house > 0 ? rig.House(1, at + vec3{-c.house, 0, 0}) : nullptr;
        rig.player->object().set_position(at + vec3{0, -c.farmer, 0});
        // Read after all the setup, so "unchanged" means the target held just before the wave.
        SceneObject* before = wolf.targetObj->target;
        int f = 0;
        while (!wolf.UltrawaveEffect->active() && f++ < 31 * 60) w.Frames(1);
        ASSERT_TRUE(wolf.UltrawaveEffect->active());
        // The std::string makes this compare text; two const char pointers would compare
        // addresses.
        SceneObject* expected = std::string(c.target) == "farmer"  ? &rig.player->object()
                                : std::string(c.target) == "house" ? house
                                                                   : before;
        EXPECT_EQ(wolf.targetObj->target, expected);
        EXPECT_EQ(wolf.findingMark->active(), c.mark);
        // Even when lured to the farmer with the mark showing, the wolf stays in NormalTracking.
        EXPECT_EQ(wolf.curTrackingMode, c.chasing ? Mode::PlayerTracking : Mode::NormalTracking);
        // The ring shows for one second.
        w.Seconds(0.9);
        EXPECT_TRUE(wolf.UltrawaveEffect->active());
        w.Seconds(0.2);
        EXPECT_FALSE(wolf.UltrawaveEffect->active());
    }
}
