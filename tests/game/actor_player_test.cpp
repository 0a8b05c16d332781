// The farmer: facings and placement points, the step sound, what his touches tell the stage, the
// tree he remembers, and the sweat drops.
#include <gtest/gtest.h>

#include "actor_world_test.hpp"
#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "shell/MainController.hpp"

using namespace actortest;

namespace {

// The farmer on a stage without wolves, with short names for his manager and his object. Tests
// drive him either through Move and Stop or by setting his position and running frames, so that
// collisions tell him what he touches. Both references point into the rig, so they must stay
// declared after it.
struct Farmer {
    ActorWorld w;
    StageRig rig{w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 0};
    PlayerManager& p = *rig.player;
    SceneObject& o = rig.player->object();
};

}  // namespace

TEST(ActorPlayer, TheStickDirectionPicksOneOfFourFacings) {
    struct Case {
        engine::vec2 dir;
        int index;
        float scaleX;
        bool lowerPose;
    };
    // Facings 0 and 1 are up-left and up-right, 2 and 3 down-left and down-right; the left ones
    // mirror the drawing with scale -1. A level direction counts as up, and a purely vertical one
    // as left: (0, 1) gives 0 and (0, -1) gives 2. The zero direction gives 1 even though the case
    // before it left 2, so Move does not keep the old facing; Stop does.
    const Case cases[] = {{{1, 0}, 1, 1, false},       {{0, 1}, 0, -1, false},        {{0, -1}, 2, -1, true},
                          {{-1, 0}, 0, -1, false},     {{0.7f, 0.7f}, 1, 1, false},   {{-0.7f, 0.7f}, 0, -1, false},
                          {{0.7f, -0.7f}, 3, 1, true}, {{-0.7f, -0.7f}, 2, -1, true}, {{0, 0}, 1, 1, false}};
    // Indexed by facing: half a unit to the side he faces, and 0.2 up or down.
    const vec3 offsets[] = {{-0.5f, 0.2f, 0}, {0.5f, 0.2f, 0}, {-0.5f, -0.2f, 0}, {0.5f, -0.2f, 0}};
    Farmer f;
    // Before any move the placement point is in front of facing 0.
    EXPECT_EQ(f.p.GetNextPlayerPosition(), f.o.position() + offsets[0]);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dir.x) + "," + std::to_string(c.dir.y));
        f.p.Move(c.dir);
        EXPECT_EQ(f.p.playerDirIndex, c.index);
        EXPECT_EQ(f.o.local_scale().x, c.scaleX);
        EXPECT_EQ(f.p.playerAni->state(), "Run");
        EXPECT_EQ(f.p.playerPointer->local_rotation(), c.lowerPose ? vec3(-20, 20, 140) : vec3(-20, 0, 220));
        EXPECT_EQ(f.p.playerPointer->local_position(),
                  c.lowerPose ? vec3(0.21f, -0.35f, -0.01f) : vec3(0.3f, 0, -0.01f));
        EXPECT_EQ(f.p.GetNextPlayerPosition(), f.o.position() + offsets[c.index]);
    }
    // Standing keeps the last facing.
    f.p.Stop();
    EXPECT_EQ(f.p.playerAni->state(), "Idle");
    EXPECT_EQ(f.p.playerDirIndex, 1);
}

TEST(ActorPlayer, TheStepSoundRunsOnlyWhileWalkingWithEffectsOn) {
    for (bool effects : {true, false}) {
        SCOPED_TRACE(effects ? "effects on" : "effects off");
        Farmer f;
        SceneObject& front = f.w.world.create_object("MainUI");
        front.set_active(false);  // its start-up is not wanted here
        // Added after its object is hidden; the other way round, the controller would be on a
        // shown object.
        auto& main = front.add_component<MainController>();
        main.isEffectOn = effects;
        f.rig.stage->mainCtr = &main;
        auto& source = f.w.world.create_object("Steps").add_component<engine::AudioSource>();
        // Starts muted, so an unmuted source below can only come from Move.
        source.set_muted(true);
        f.p.playerMusic = &source;
        f.p.Move({1, 0});
        EXPECT_EQ(source.muted(), !effects);
        f.p.Stop();
        EXPECT_TRUE(source.muted());
        // The controller belongs to this test, so the stage lets go of it before the fixture is
        // torn down.
        f.rig.stage->mainCtr = nullptr;
    }
}

TEST(ActorPlayer, ATouchedTreeIsRememberedUntilLeftOrCut) {
    Farmer f;
    SceneObject& trees = f.w.world.create_object("Trees");
    trees.set_tag("Tree");
    trees.set_layer(Layer("Tree"));
    auto& map = trees.add_component<engine::TileMap>();
    map.set_tileset({engine::Tile{0, "tile_tree_a", "tree"}});
    const engine::vec3i cell{3, 3, 0}, next{4, 3, 0};
    map.set_tile(cell, 0);
    map.set_tile(next, 0);
    trees.add_component<engine::TileMapCollider>();
    // The farmer and the stage must look at the same map, as both hold a pointer of their own to
    // the trees.
    f.p.tileMap = &map;
    f.rig.stage->treeTile = &map;
    // The value before any touch: touching takes the flags to 0 and gives the tile the selected
    // colour.
    EXPECT_EQ(map.get_flags(cell), 1u);

    // Moves him 0.05 at a time with a frame after each step, so that touches begin and end as they
    // would in play. Twelve steps from y 2.2 end at 2.8, just under the tree's lower edge at 3.
    auto walk = [&](vec3 from, engine::vec2 dir, int steps) {
        f.o.set_position(from);
        for (int i = 0; i < steps; ++i) {
            f.o.set_position(f.o.position() + vec3{dir.x, dir.y, 0} * 0.05f);
            f.w.Frames(1);
        }
    };
    walk({3.5f, 2.2f, 0}, {0, 1}, 12);  // up against the bottom of the tree at (3, 3)
    EXPECT_EQ(f.p.GetCrrTouchedObj(), TouchedObject::Tree);
    EXPECT_EQ(f.p.GetCurrentTouchedTree(), cell);
    EXPECT_EQ(map.get_color(cell), f.p.SelectedColor);
    EXPECT_EQ(map.get_flags(cell), 0u);
    EXPECT_TRUE(f.p.GetIfIsTouched(cell));
    EXPECT_FALSE(f.p.GetIfIsTouched({9, 9, 0}));  // no tile there

    walk(f.o.position(), {0, -1}, 12);  // away again
    EXPECT_EQ(f.p.GetCrrTouchedObj(), TouchedObject::none);
    EXPECT_FALSE(f.p.isObjectTouched);
    EXPECT_EQ(map.get_color(cell), f.p.NormalColor);

    // A cut tree: its tile goes and the later end of the touch changes nothing.
    walk({3.5f, 2.2f, 0}, {0, 1}, 12);
    map.remove_tile(cell);
    // Together with removing the tile, this stands in for the cutting. He is still up against the
    // old place, so the touch itself ends later, during the next walk.
    f.p.SetIsTouched(false);
    EXPECT_FALSE(f.p.GetIfIsTouched(cell));
    walk({4.5f, 2.2f, 0}, {0, 1}, 12);  // the next tree, along the same row
    EXPECT_EQ(f.p.GetCurrentTouchedTree(), next);
}

TEST(ActorPlayer, TouchingPooCallsAWolfBeforeThePooGoesBack) {
    ActorWorld w;
    // Not the Farmer fixture, because this test needs a wolf to be called.
    StageRig rig(w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 1);
    w.Seconds(5.1);
    WolfMgr& wolf = rig.Wolf();
    rig.stage->BuildPoo({30, 30, 0});
    SceneObject* poo = rig.stage->PooActivePool.back();
    rig.player->object().set_position({30, 29.2f, 0});
    // Starting 0.8 below the poo, twenty steps of 0.05 carry him past its centre, so he must meet
    // it on the way. The loop ends as soon as the poo is hidden.
    for (int i = 0; i < 20 && poo->active_self(); ++i) {
        rig.player->object().set_position(rig.player->object().position() + vec3{0, 0.05f, 0});
        w.Frames(1);
    }
    EXPECT_FALSE(poo->active_self());
    // The poo goes back to the front of the pool, not to its end.
    EXPECT_EQ(rig.stage->PooPool.front(), poo);
    EXPECT_TRUE(wolf.isIndicatorOn);  // lured to the farmer
    // The exact text is checked, so changing the logged message breaks this test.
    EXPECT_TRUE(w.world.log().contains("응가닿음"));
}

TEST(ActorPlayer, FindTouchedTreeLooksAroundInAFixedOrder) {
    Farmer f;
    auto& map = f.w.world.create_object("Trees").add_component<engine::TileMap>();
    map.set_tileset({engine::Tile{0, "tile_tree_a", "tree"}});
    f.p.tileMap = &map;
    struct Case {
        std::vector<engine::vec3i> tiles;
        engine::vec3i found;
    };
    // Each case with two tiles settles which comes first: the cell itself, then right, left,
    // below, above. With nothing in reach, as for a lone tile at (7, 7), the cell asked about
    // comes back although it is empty, so the result alone does not prove there is a tree.
    const Case cases[] = {{{{5, 5, 0}, {6, 5, 0}}, {5, 5, 0}},
                          {{{6, 5, 0}, {4, 5, 0}}, {6, 5, 0}},
                          {{{4, 5, 0}, {5, 4, 0}}, {4, 5, 0}},
                          {{{5, 6, 0}, {5, 4, 0}}, {5, 4, 0}},
                          {{{5, 6, 0}}, {5, 6, 0}},
                          {{{7, 7, 0}}, {5, 5, 0}}};
    for (const Case& c : cases) {
        // The map is shared by the cases, and a tile left from an earlier one would be found
        // first. The range 3 to 8 covers every cell they use.
        for (int x = 3; x < 9; ++x)
            for (int y = 3; y < 9; ++y) map.remove_tile({x, y, 0});
        for (auto t : c.tiles) map.set_tile(t, 0);
        EXPECT_EQ(f.p.FindTouchedTree(5, 5), c.found);
    }
}

TEST(ActorPlayer, OverlappingSweatsEndWithTheFirst) {
    Farmer f;
    f.p.SweatForSeconds();
    EXPECT_TRUE(f.p.sweat->active_self());
    f.w.Seconds(0.5);
    f.p.SweatForSeconds();
    // Now 1.05 seconds after the first call but only 0.55 after the second: the first one's end
    // hides the drops, and the second does not prolong them. The last wait checks that the second
    // does not bring them back either.
    f.w.Seconds(0.55);
    EXPECT_FALSE(f.p.sweat->active_self());
    f.w.Seconds(0.5);
    EXPECT_FALSE(f.p.sweat->active_self());
}
