// Ghosts: sent to a house, they walk the planned paths, face their way and wreck the houses they
// touch; the console sends them.
#include <gtest/gtest.h>

#include "actor_world_test.hpp"
#include "actors/GhostMgr.hpp"
#include "engine/destination_setter.hpp"
#include "engine/path_agent.hpp"
#include "stage/HouseMgr.hpp"

using namespace actortest;

namespace {

// Sets up a world, a stage rig without wolves and one ghost at (0, -6). The tests send that ghost
// by SeekHouse, by a bullet or by the console, run frames, then read its path, target and turning
// routine. The world is declared first because the rig and the ghost are both made from it. The
// constructor runs one frame so that the ghost has started before a test touches it.
struct Haunt {
    ActorWorld w;
    StageRig rig{w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 0};
    GhostMgr& ghost;
    Haunt() : ghost(*w.world.instantiate(w.templates.Ghost()).get_component<GhostMgr>()) {
        ghost.object().set_position({0, -6, 0});
        w.Frames(1);
    }
    // A wrecked house is recognised by its dieObj being shown, not by the house object going away.
    bool Dying(SceneObject* house) { return house->get_component<HouseMgr>()->dieObj->active(); }
};

}  // namespace

TEST(ActorGhost, ASentGhostWalksToTheHouseFacingItsWay) {
    Haunt h;
    EXPECT_FALSE(h.ghost.path->can_search);  // it waits until sent
    SceneObject* house = h.rig.House(1, {8, -6, 0});
    h.ghost.SeekHouse(house);
    EXPECT_EQ(h.ghost.target->target, house);
    EXPECT_TRUE(h.ghost.path->can_search);
    EXPECT_TRUE(h.ghost.running(h.ghost.routine));
    h.w.Seconds(1);
    EXPECT_GT(h.ghost.object().position().x, 0.5f);
    EXPECT_EQ(h.ghost.object().local_scale().x, -1);  // walking right
    // Arriving, it wrecks the house, stops turning and keeps its target.
    bool wrecked = false;
    // Stops at the first frame that wrecks the house, so the checks below see the state on
    // arrival. The cap of 480 frames ends the test if the ghost never gets there.
    for (int f = 0; f < 8 * 60 && !wrecked; ++f) {
        h.w.Frames(1);
        wrecked = h.Dying(house);
    }
    EXPECT_TRUE(wrecked);
    EXPECT_FALSE(h.ghost.running(h.ghost.routine));
    EXPECT_EQ(h.ghost.target->target, house);
    EXPECT_TRUE(h.ghost.path->can_search);
}

TEST(ActorGhost, TheDrawingTurnsOnlyPastAHundredthOfSideways) {
    struct Case {
        vec3 houseFrom;  // where the house is from the ghost
        float scaleAfter;
    };
    // A house to the left gives scale 1, one to the right -1. Straight up there is no sideways
    // part, so the mark of 0.5, a value the turning never writes here, must survive.
    for (Case c : {Case{{-6, 0, 0}, 1}, Case{{6, 0, 0}, -1}, Case{{0, 6, 0}, 0.5f}}) {
        Haunt h;
        h.ghost.object().set_local_scale({0.5f, 1, 1});  // a mark: unchanged while walking straight up
        h.ghost.SeekHouse(h.rig.House(1, h.ghost.object().position() + c.houseFrom));
        h.w.Seconds(1);
        EXPECT_EQ(h.ghost.object().local_scale().x, c.scaleAfter) << c.houseFrom.x;
    }
}

TEST(ActorGhost, ABulletStopsTheTurningButHurtsNoGhost) {
    for (bool sent : {false, true}) {
        Haunt h;
        SceneObject& tower = h.w.world.instantiate(h.w.templates.Tower(1));
        tower.set_position({30, 30, 0});
        auto* bullet = tower.get_component<TowerMgr>()->bullet[0];
        // The house is 16 units up from the ghost, so a sent ghost is still on its way when the
        // bullet meets it.
        if (sent) h.ghost.SeekHouse(h.rig.House(1, {0, 10, 0}));
        bullet->set_active(true);
        bullet->set_position(h.ghost.object().position());
        h.w.Frames(2);
        EXPECT_FALSE(h.ghost.running(h.ghost.routine));
        EXPECT_TRUE(h.ghost.object().active());
        // The bullet ends the turning routine but leaves the search as it was: on for a sent
        // ghost, off for a waiting one.
        EXPECT_EQ(h.ghost.path->can_search, sent);
    }
}

TEST(ActorGhost, TheConsoleSendsTheGhostToAPlacedHouse) {
    Haunt h;
    auto& console = h.w.world.console();
    // The command answers with an empty string on success and with a message on failure, so each
    // refusal is checked as "not empty".
    EXPECT_NE(console.run("ghost 0"), "");  // no house placed yet
    SceneObject* first = h.rig.House(1, {20, 0, 0});
    SceneObject* second = h.rig.House(3, {-20, 0, 0});
    EXPECT_NE(console.run("ghost"), "");
    EXPECT_NE(console.run("ghost x"), "");
    EXPECT_NE(console.run("ghost 2"), "");
    // The first argument is the index of the house, the next two the place to start from. Without
    // them, as in "ghost 0" below, the ghost starts from the second wolf track spot.
    EXPECT_EQ(console.run("ghost 1 3 4"), "");
    EXPECT_EQ(h.ghost.target->target, second);  // level 1 first, then level 3
    EXPECT_EQ(h.ghost.object().position(), vec3(3, 4, 0));
    EXPECT_EQ(console.run("ghost 0"), "");
    EXPECT_EQ(h.ghost.target->target, first);
    EXPECT_EQ(h.ghost.object().position(), h.rig.stage->wolfTrackSpotList[1]->position());
    // The command lasts as long as the ghost does. The frame lets the destruction happen, and
    // h.ghost must not be used after it.
    h.ghost.object().world().destroy(h.ghost.object());
    h.w.Frames(1);
    EXPECT_FALSE(console.has("ghost"));
}
