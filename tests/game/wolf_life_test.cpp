// A wolf's lives: health over deaths, one death per death, the poo clock, the start spots, the
// constraints of a new life and the stun that interrupts a house hunt.
#include <gtest/gtest.h>

#include "actor_world_test.hpp"
#include "engine/animation.hpp"
#include "engine/sprite.hpp"
#include "engine/widgets.hpp"

using namespace actortest;

namespace {

// Kills the wolf with one blow and waits out the death animation and the revival.
void KillAndRevive(ActorWorld& w, WolfMgr& wolf) {
    wolf.LoseHealth(wolf.Health);
    w.Seconds(1.1);
    ASSERT_TRUE(wolf.isDied);
    w.Seconds(5.1);
    ASSERT_FALSE(wolf.isDied);
}

}  // namespace

TEST(WolfLife, HealthGrowsByHalfEveryLifeTruncated) {
    struct Case {
        int templateHealth;
        std::vector<int> lives;
    };
    const Case cases[] = {{100, {100, 150, 225, 337}}, {1, {1, 1, 1, 1}}, {7, {7, 10, 15, 22}}};
    for (const auto& c : cases) {
        ActorWorld w;
        w.templates.wolf.maxHealth = c.templateHealth;
        StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1);
        WolfMgr& wolf = rig.Wolf();
        int gold = rig.stage->gold;
        for (size_t life = 0; life < c.lives.size(); ++life) {
            SCOPED_TRACE("template " + std::to_string(c.templateHealth) + ", life " + std::to_string(life + 1));
            EXPECT_EQ(wolf.MAX_HEALTH, c.lives[life]);
            EXPECT_EQ(wolf.Health, c.lives[life]);
            EXPECT_EQ(wolf.Level, static_cast<int>(life) + 1);
            EXPECT_EQ(wolf.levelText->text, "lv" + std::to_string(life + 1));
            EXPECT_NEAR(wolf.wolfHealthBar->local_scale().x, 0.3f + 0.2f * static_cast<float>(life), 1e-5f);
            if (life + 1 < c.lives.size()) KillAndRevive(w, wolf);
        }
        // The n-th kill pays n thousand.
        EXPECT_EQ(rig.stage->gold - gold, 1000 + 2000 + 3000);
    }
}

TEST(WolfLife, DamageShrinksTheBarAndStopsAtZero) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1);
    WolfMgr& wolf = rig.Wolf();
    wolf.LoseHealth(50);
    EXPECT_EQ(wolf.Health, 50);
    EXPECT_NEAR(wolf.wolfHealthBar->local_scale().x, 0.15f, 1e-6f);
    wolf.LoseHealth(80);
    EXPECT_EQ(wolf.Health, 0);
    EXPECT_EQ(wolf.wolfHealthBar->local_scale().x, 0);
    EXPECT_EQ(wolf.ani->current(), "death");
    EXPECT_FALSE(wolf.isDied);  // dying: the animation plays for a second first
}

TEST(WolfLife, BlowsDuringTheDeathAnimationStartNoSecondDeath) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1);
    WolfMgr& wolf = rig.Wolf();
    wolf.LoseHealth(100);
    w.Seconds(0.5);
    wolf.LoseHealth(10);
    wolf.LoseHealth(100);
    // Absorbed: no second death sequence restarts the animation.
    EXPECT_EQ(wolf.Health, 0);
    EXPECT_NEAR(wolf.ani->elapsed(), 0.5, 0.02);
    w.Seconds(0.6);
    EXPECT_TRUE(wolf.isDied);
    EXPECT_EQ(rig.stage->wolfKillCount, 1);
    EXPECT_EQ(wolf.Level, 2);
    w.Seconds(6);
    // One revival with 150, and no second kill or level step on top.
    EXPECT_FALSE(wolf.isDied);
    EXPECT_EQ(wolf.MAX_HEALTH, 150);
    EXPECT_EQ(wolf.Health, 150);
    EXPECT_EQ(wolf.Level, 2);
    EXPECT_EQ(rig.stage->wolfKillCount, 1);
}

TEST(WolfLife, ANewLifeIsNotFrozenByAStunCutShortByDeath) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1);
    WolfMgr& wolf = rig.Wolf();
    auto* body = wolf.object().get_component<engine::RigidBody>();
    wolf.LoseHealth(100);
    w.Seconds(0.5);
    wolf.launch(wolf.StunForFewSeconds(1));  // a trap during the death animation
    EXPECT_EQ(body->constraints(), engine::Constraints::freeze_all);
    w.Seconds(6);
    ASSERT_FALSE(wolf.isDied);
    EXPECT_EQ(body->constraints(), engine::Constraints::freeze_rotation);
}

TEST(WolfLife, PastTheLastLevelAnimationTheWolfKeepsTheLastOne) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1);
    WolfMgr& wolf = rig.Wolf();
    const int last = static_cast<int>(wolf.levelAnis.size());
    for (int i = 1; i < last; ++i) KillAndRevive(w, wolf);
    ASSERT_EQ(wolf.Level, last);
    KillAndRevive(w, wolf);
    KillAndRevive(w, wolf);
    EXPECT_EQ(wolf.Level, last + 2);
    EXPECT_EQ(wolf.ani, wolf.levelAnis.back());
    EXPECT_TRUE(wolf.ani->object().active());
    EXPECT_EQ(wolf.levelText->text, "lv" + std::to_string(last + 2));
}

TEST(WolfLife, TheFirstPooFallsOnTheFirstFrameAtTheStartSpot) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1);
    WolfMgr& wolf = rig.Wolf();
    vec3 start = wolf.object().position();
    EXPECT_GE(wolf.pooTime, WolfMgr::MinPooTime);
    EXPECT_LT(wolf.pooTime, WolfMgr::MaxPooTime);
    EXPECT_TRUE(rig.stage->PooActivePool.empty());
    w.Frames(1);
    ASSERT_EQ(rig.stage->PooActivePool.size(), 1u);
    EXPECT_EQ(rig.stage->PooActivePool.front()->position(), start);
    // The next one comes pooTime seconds later.
    w.Seconds(wolf.pooTime - 0.1);
    EXPECT_EQ(rig.stage->PooActivePool.size(), 1u);
    w.Seconds(0.2);
    EXPECT_EQ(rig.stage->PooActivePool.size(), 2u);
}

TEST(WolfLife, WolvesNeverStartOrReturnOnTheFarmersSpot) {
    // With 3 spots only spot 1 can be drawn; with more, never 0 and never the last; with the
    // farmer's spot alone the wolf stays where it is.
    for (int count : {1, 2, 3, 6}) {
        ActorWorld w;
        StageRig rig(w, {{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}, {16, 0, 0}, {20, 0, 0}}, 1);
        auto& spots = rig.stage->wolfTrackSpotList;
        spots.resize(static_cast<size_t>(count));
        WolfMgr& wolf = rig.Wolf();
        if (count == 1) {
            vec3 before = wolf.object().position();
            wolf.SetRandomPosition();
            EXPECT_EQ(wolf.object().position(), before);
            EXPECT_TRUE(w.world.log().contains("needs two track spots"));
            continue;
        }
        for (int draw = 0; draw < 200; ++draw) {
            wolf.SetRandomPosition();
            vec3 p = wolf.object().position();
            bool onSpot0 = p == spots.front()->position();
            bool onLast = count > 2 && p == spots.back()->position();
            ASSERT_FALSE(onSpot0) << count << " spots";
            ASSERT_FALSE(onLast) << count << " spots";
            if (count <= 3) { ASSERT_EQ(p, spots[1]->position()) << count << " spots"; }
        }
    }
}

TEST(WolfLife, AStunRestartsTheHouseHuntAndShowsIdle) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1);
    WolfMgr& wolf = rig.Wolf();
    w.Seconds(5.1);  // roaming now
    SceneObject* house = rig.House(2, wolf.object().position() + vec3{0, 30, 0});
    wolf.TrackHouse(house);
    ASSERT_EQ(wolf.curTrackingMode, WolfMgr::TrackMode::HouseTracking);
    wolf.launch(wolf.StunForFewSeconds(1));
    EXPECT_EQ(wolf.curTrackingMode, WolfMgr::TrackMode::NormalTracking);
    EXPECT_FALSE(wolf.running(wolf.TrackingRoutine));
    EXPECT_FALSE(wolf.wolfColl->is_trigger);  // not TrackNormal: the circle stays solid
    w.Seconds(0.9);
    EXPECT_EQ(wolf.curTrackingMode, WolfMgr::TrackMode::NormalTracking);
    w.Seconds(0.2);
    EXPECT_EQ(wolf.curTrackingMode, WolfMgr::TrackMode::HouseTracking);
    EXPECT_EQ(wolf.TrackingHouse, house);
    EXPECT_TRUE(wolf.running(wolf.TrackingRoutine));
    EXPECT_EQ(wolf.ani->current(), "idle");
    // A stun while roaming restarts nothing.
    wolf.TrackNormal();
    wolf.launch(wolf.StunForFewSeconds(1));
    w.Seconds(1.1);
    EXPECT_EQ(wolf.curTrackingMode, WolfMgr::TrackMode::NormalTracking);
}
