// The wolf's pursuit modes: the chase budget and its 10-unit rule, the lure, the house rush, the
// order of precedence between hunts, and the facing of the sprite and the sight cone.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "actor_world_test.hpp"
#include "engine/animation.hpp"
#include "engine/destination_setter.hpp"
#include "engine/path_agent.hpp"
#include "wolves/EnemySight.hpp"

using namespace actortest;
using Mode = WolfMgr::TrackMode;

namespace {

struct Pursuit : ::testing::Test {
    ActorWorld w;
    StageRig rig{w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 1};
    WolfMgr& wolf = rig.Wolf();
    std::vector<std::string> modes;

    void SetUp() override {
        w.world.events().set_sink([this](std::string_view kind, const nlohmann::json& f) {
            if (kind == "wolf_mode") modes.push_back(f.at("mode").get<std::string>());
        });
        w.Seconds(5.1);  // the wolf's active life begins
        ASSERT_EQ(wolf.curTrackingMode, Mode::NormalTracking);
    }
    // A target that stays where a test puts it (no body: nothing to touch).
    SceneObject& Marker(vec3 at) {
        SceneObject& m = w.world.create_object("Marker");
        m.set_tag("Player");
        m.set_position(at);
        return m;
    }
};

}  // namespace

TEST_F(Pursuit, AChaseLastsNineSecondsWithinTenUnits) {
    struct Case {
        float distance;
        double endsAfter;  // seconds after TrackPlayer; 0: at once
    };
    for (Case c : {Case{10.0f, 9}, Case{9.0f, 9}, Case{10.01f, 0}}) {
        SCOPED_TRACE("distance " + std::to_string(c.distance));
        wolf.TrackNormal();
        SceneObject& target = Marker(wolf.object().position() + vec3{c.distance, 0, 0});
        wolf.TrackPlayer(&target);
        wolf.path->can_search = false;  // the wolf holds still so the distance stays put
        if (c.endsAfter == 0) {
            EXPECT_EQ(wolf.curTrackingMode, Mode::NormalTracking);
            continue;
        }
        EXPECT_EQ(wolf.curTrackingMode, Mode::PlayerTracking);
        EXPECT_TRUE(wolf.isIndicatorOn);
        EXPECT_TRUE(wolf.findingMark->active());
        w.Seconds(4);
        wolf.TrackPlayer(&target);  // asked again mid-chase: no fresh budget
        w.Seconds(c.endsAfter - 4 - 0.1);
        EXPECT_EQ(wolf.curTrackingMode, Mode::PlayerTracking);
        w.Seconds(0.2);
        EXPECT_EQ(wolf.curTrackingMode, Mode::NormalTracking);
        EXPECT_FALSE(wolf.isIndicatorOn);
        EXPECT_FALSE(wolf.findingMark->active());
        EXPECT_TRUE(wolf.wolfColl->is_trigger);
    }
}

TEST_F(Pursuit, AChaseEndsAtTheFirstLookPastTenUnits) {
    SceneObject& target = Marker(wolf.object().position() + vec3{5, 0, 0});
    wolf.TrackPlayer(&target);
    wolf.path->can_search = false;
    w.Seconds(3.5);
    target.set_position(wolf.object().position() + vec3{0, 10.5f, 0});
    EXPECT_EQ(wolf.curTrackingMode, Mode::PlayerTracking);
    w.Seconds(0.6);
    EXPECT_EQ(wolf.curTrackingMode, Mode::NormalTracking);
    EXPECT_EQ(modes, (std::vector<std::string>{"PlayerTracking", "NormalTracking"}));
}

TEST_F(Pursuit, ALureIsKeptUntilArrivalThenTheWolfRoamsOn) {
    // Away from every spot, so that the roaming does not begin with an idle second (whose end
    // would choose a spot over the lure).
    wolf.object().set_position({3, -5, 0});
    wolf.TrackNormal();
    modes.clear();
    SceneObject& place = Marker(wolf.object().position() + vec3{0, 4, 0});
    place.set_tag("Untagged");
    ASSERT_TRUE(wolf.TrackUserPlace(&place));
    EXPECT_EQ(wolf.curTrackingMode, Mode::NormalTracking);
    EXPECT_TRUE(wolf.isIndicatorOn);
    EXPECT_FALSE(wolf.findingMark->active());  // a lure shows no mark
    EXPECT_EQ(wolf.targetObj->target, &place);
    // It walks there (speed 2) and idles a second within a unit of it, then picks a spot.
    int idle = 0;
    for (int f = 0; f < 8 * 60 && wolf.targetObj->target == &place; ++f) {
        w.Frames(1);
        if (wolf.ani->current() == "idle") ++idle;
    }
    EXPECT_NE(wolf.targetObj->target, &place);
    EXPECT_NEAR(idle, 60, 2);
    EXPECT_LT(engine::distance(wolf.object().position(), place.position()), 1.0f);
    EXPECT_TRUE(wolf.isIndicatorOn);  // only TrackNormal clears it
    EXPECT_TRUE(modes.empty());

    // A busy wolf refuses.
    wolf.TrackPlayer(&Marker(wolf.object().position() + vec3{3, 0, 0}));
    EXPECT_FALSE(wolf.TrackUserPlace(&place));
}

TEST_F(Pursuit, AHouseRushMakesFiftyOneMovesThenLuresTheWolfToTheHouse) {
    vec3 start = wolf.object().position();
    SceneObject* house = rig.House(1, start + vec3{0, 30, 0});
    wolf.TrackHouse(house);
    ASSERT_EQ(wolf.curTrackingMode, Mode::HouseTracking);
    EXPECT_FALSE(wolf.path->can_search);
    EXPECT_FALSE(wolf.wolfColl->is_trigger);
    w.Frames(50);
    EXPECT_EQ(wolf.curTrackingMode, Mode::HouseTracking);
    w.Frames(1);
    EXPECT_EQ(wolf.curTrackingMode, Mode::NormalTracking);
    EXPECT_EQ(wolf.targetObj->target, house);  // the lure replaced the spot TrackNormal chose
    EXPECT_TRUE(wolf.isIndicatorOn);
    EXPECT_TRUE(wolf.path->can_search);
    // Each move covers the frame's share of what is left: 1 - (59/60)^51 of the way.
    float covered = (wolf.object().position().y - start.y) / 30;
    EXPECT_NEAR(covered, 1 - std::pow(59.0f / 60.0f, 51.0f), 0.01f);
}

TEST_F(Pursuit, TheFarmerWinsOverHousesAndHuntsAreNotSwitched) {
    SceneObject* house = rig.House(1, wolf.object().position() + vec3{0, 30, 0});
    SceneObject* other = rig.House(2, wolf.object().position() + vec3{30, 0, 0});
    SceneObject& farmer = Marker(wolf.object().position() + vec3{3, 0, 0});

    wolf.TrackHouse(house);
    wolf.TrackHouse(other);  // a rush does not switch houses
    EXPECT_EQ(wolf.TrackingHouse, house);
    wolf.TrackPlayer(&farmer);  // the farmer breaks off the rush
    EXPECT_EQ(wolf.curTrackingMode, Mode::PlayerTracking);
    EXPECT_TRUE(wolf.wolfColl->is_trigger);
    EXPECT_TRUE(wolf.path->can_search);
    EXPECT_EQ(wolf.targetObj->target, &farmer);
    wolf.ani->play("idle", true);
    wolf.TrackHouse(other);  // refused during a chase, but the run animation and the flag stay
    EXPECT_EQ(wolf.curTrackingMode, Mode::PlayerTracking);
    EXPECT_EQ(wolf.ani->current(), "run");
    EXPECT_TRUE(wolf.isIndicatorOn);
    EXPECT_EQ(modes, (std::vector<std::string>{"HouseTracking", "PlayerTracking"}));
}

TEST_F(Pursuit, TheSpriteFacesItsWayAndTheConeFollowsTheHeading) {
    SceneObject* holder = wolf.object().child(0);
    auto* cone = wolf.view;
    ASSERT_NE(cone, nullptr);
    struct Case {
        vec3 step;
        float scaleX;
        float coneAngle;
    };
    const Case cases[] = {{{0.05f, 0, 0}, -1, 0},   {{-0.05f, 0, 0}, 1, 180},      {{0, 0.05f, 0}, 1, 90},
                          {{0, -0.05f, 0}, 1, 270}, {{0.03f, -0.03f, 0}, -1, 315}, {{0, 0, 0}, -1, 0}};
    wolf.stop(wolf.TrackingRoutine);
    wolf.path->can_search = false;
    for (const auto& c : cases) {
        SCOPED_TRACE("step " + std::to_string(c.step.x) + "," + std::to_string(c.step.y));
        for (int f = 0; f < 3; ++f) {
            wolf.object().set_position(wolf.object().position() + c.step);
            w.Frames(1);
        }
        EXPECT_EQ(holder->local_scale().x, c.scaleX);
        EXPECT_NEAR(cone->startingAngle, c.coneAngle, 0.01f);
    }
}

TEST(PursuitAngles, HeadingsFoldIntoZeroTo360) {
    struct Case {
        vec3 dir;
        float angle;
    };
    for (Case c : {Case{{1, 0, 0}, 0}, Case{{0, 2, 0}, 90}, Case{{-1, 0, 0}, 180}, Case{{0, -1, 0}, 270},
                   Case{{1, -1, 0}, 315}, Case{{0, 0, 0}, 0}, Case{{1e-6f, 1e-6f, 0}, 0}}) {
        EXPECT_NEAR(WolfMgr::GetAngleFromVectorFloat(c.dir), c.angle, 1e-3f) << c.dir.x << "," << c.dir.y;
        EXPECT_NEAR(EnemySight::GetAngleFromVectorFloat(c.dir), c.angle, 1e-3f);
    }
}
