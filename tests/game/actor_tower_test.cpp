// Towers: whom they shoot at, how the bullets creep and take turns, and what a kill or a leaving
// wolf does to them.
#include <gtest/gtest.h>

#include "actor_world_test.hpp"
#include "engine/animation.hpp"
#include "engine/path_agent.hpp"

using namespace actortest;

namespace {

// A tower of level 1 at the origin and two wolves standing far off (in their first seconds
// nothing moves them).
struct Range {
    ActorWorld w;
    StageRig rig{w, {{0, 0, 0}, {40, 0, 0}, {80, 0, 0}}, 2};
    TowerMgr& tower;
    Range() : tower(*w.world.instantiate(w.templates.Tower(1)).get_component<TowerMgr>()) {
        for (auto* wolf : rig.wolves) wolf->object().set_position({30, 30, 0});
        w.Frames(1);
    }
    void Walk(size_t wolf, vec3 to) {
        rig.Body(wolf).set_position(to);
        w.Frames(2);
    }
    SceneObject* Active() { return tower.bullet[static_cast<size_t>(tower.crrActiveBullet)]; }
    const std::string& Animation() { return tower.skeletonAnimation->current(); }
};

}  // namespace

TEST(ActorTower, TheLatestWolfInTheAreaIsTheTargetAndLeavingResetsTheBullets) {
    Range r;
    EXPECT_EQ(r.Animation(), "idle");
    r.Walk(0, {2, 0, 0});
    EXPECT_EQ(r.tower.FocusedWolf, &r.rig.Body(0));
    EXPECT_TRUE(r.Active()->active_self());
    EXPECT_EQ(r.Animation(), "attack");
    EXPECT_TRUE(r.tower.running(r.tower.routine));

    r.Walk(1, {-2, 0, 0});
    EXPECT_EQ(r.tower.FocusedWolf, &r.rig.Body(1));
    r.w.Seconds(1);
    // The bullet creeps left toward the new target, about 0.21 units a second for each of the two
    // shooting routines now running; the drawing faces the target.
    EXPECT_LT(r.Active()->position().x, -0.35f);
    EXPECT_GT(r.Active()->position().x, -0.5f);
    EXPECT_EQ(r.tower.obj->local_scale().x, -1);

    r.Walk(0, {30, 30, 0});  // the earlier wolf leaving changes nothing
    EXPECT_EQ(r.tower.FocusedWolf, &r.rig.Body(1));
    EXPECT_TRUE(r.Active()->active_self());

    r.Walk(1, {30, 30, 0});
    EXPECT_EQ(r.tower.FocusedWolf, nullptr);
    EXPECT_EQ(r.Animation(), "idle");
    for (auto* b : r.tower.bullet) {
        EXPECT_FALSE(b->active_self());
        EXPECT_EQ(b->position(), r.tower.object().position());
    }
}

TEST(ActorTower, BulletsTakeTurnsAndWrapAround) {
    Range r;
    ASSERT_EQ(r.tower.bullet.size(), 3u);
    r.tower.object().set_position({5, 5, 0});
    for (int expected : {1, 2, 0, 1}) {
        SceneObject* used = r.Active();
        used->set_position({9, 9, 0});
        r.tower.IncreaseActiveBullet();
        EXPECT_EQ(r.tower.crrActiveBullet, expected);
        EXPECT_FALSE(used->active_self());
        EXPECT_EQ(used->position(), vec3(5, 5, 0));
        EXPECT_TRUE(r.Active()->active_self());
        EXPECT_EQ(r.Active()->position(), vec3(5, 5, 0));
    }
}

TEST(ActorTower, AHitHandsOverTheNextBulletAndAKillHidesThemWhereTheyAre) {
    Range r;
    WolfMgr& wolf = r.rig.Wolf(0);
    r.Walk(0, {0.6f, 0, 0});  // within reach of a creeping bullet
    for (int f = 0; f < 20 * 60 && r.tower.crrActiveBullet == 0; ++f) r.w.Frames(1);
    EXPECT_EQ(r.tower.crrActiveBullet, 1);
    EXPECT_EQ(wolf.Health, 100 - r.tower.TowerPower);

    wolf.LoseHealth(wolf.Health);
    r.Active()->set_position({-1, 1, 0});  // in flight, clear of the dying wolf
    r.w.Seconds(1.2);
    ASSERT_TRUE(wolf.isDied);
    EXPECT_EQ(r.tower.FocusedWolf, nullptr);
    EXPECT_FALSE(r.tower.running(r.tower.routine));
    EXPECT_EQ(r.Animation(), "attack");  // the look stays after a kill
    for (auto* b : r.tower.bullet) EXPECT_FALSE(b->active_self());
    vec3 hiddenAt = r.Active()->position();
    EXPECT_NE(hiddenAt, r.tower.object().position());

    // The next wolf to come brings the same bullet back where it was hidden.
    r.Walk(1, {-2, 0, 0});
    EXPECT_TRUE(r.Active()->active_self());
    EXPECT_LT(engine::distance(r.Active()->position(), hiddenAt), 0.05f);
}
