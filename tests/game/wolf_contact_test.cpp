// What a wolf's touches do on its two contact paths: solid (rushing at a house) and through the
// trigger area (roaming or chasing).
#include <gtest/gtest.h>

#include "actor_world_test.hpp"
#include "engine/animation.hpp"
#include "engine/path_agent.hpp"
#include "stage/HouseMgr.hpp"

using namespace actortest;
using Mode = WolfMgr::TrackMode;

namespace {

// A wolf past its first five seconds, held still, with its circle solid or an area.
struct Contact {
    // The rig is built on this world, so the world is declared first and, by member order,
    // destroyed after it.
    ActorWorld w;
    std::unique_ptr<StageRig> rig;
    WolfMgr* wolf = nullptr;

    // The bullet count goes into the tower template, not a tower, so it must be set before
    // PlaceTower instantiates one. The wolf is held once its opening seconds are over, and one
    // frame then runs with the chosen kind of circle before a test puts anything in its way.
    explicit Contact(bool solid, int towerBullets = 3) {
        w.templates.towers[0].bullets = towerBullets;
        rig = std::make_unique<StageRig>(w, std::initializer_list<vec3>{{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 1);
        wolf = &rig->Wolf();
        w.Seconds(5.1);
        Hold();
        wolf->wolfColl->is_trigger = !solid;
        w.Frames(1);
    }
    // Stops both the tracking routine and the path search, so that the wolf stays where the tests
    // drop traps, bullets and houses on it. A later TrackHouse launches a hunt again.
    void Hold() {
        wolf->stop(wolf->TrackingRoutine);
        wolf->path->can_search = false;
    }
    vec3 At() const { return wolf->object().position(); }
    // Moves the first free trap to the active list by hand. The free list must not be empty, since
    // front() has no check.
    SceneObject* PlaceTrap(vec3 at) {
        SceneObject* t = rig->stage->TrapPool.front();
        rig->stage->TrapPool.pop_front();
        rig->stage->ActiveTrapPool.push_back(t);
        t->set_active(true);
        t->set_position(at);
        return t;
    }
    TowerMgr* PlaceTower(vec3 at) {
        SceneObject& t = w.world.instantiate(w.templates.Tower(1));
        t.set_position(at);
        return t.get_component<TowerMgr>();
    }
    // Takes the house's root, which carries HouseMgr, not the tagged child.
    bool Dying(SceneObject* houseRoot) { return houseRoot->get_component<HouseMgr>()->dieObj->active(); }
};

}  // namespace

TEST(WolfContact, TrapsStunOnBothPathsButHurtOnlyASolidWolf) {
    struct Case {
        bool solid;
        int healthLost;
    };
    // Each case gets a fresh world, so the solid wolf also starts from 100 health and ends at 90.
    for (Case c : {Case{false, 0}, Case{true, 10}}) {
        SCOPED_TRACE(c.solid ? "solid" : "area");
        Contact t(c.solid);
        SceneObject* trap = t.PlaceTrap(t.At());
        t.w.Frames(2);
        EXPECT_EQ(t.wolf->Health, 100 - c.healthLost);
        EXPECT_EQ(t.wolf->object().get_component<engine::RigidBody>()->constraints(), engine::Constraints::freeze_all);
        EXPECT_EQ(t.wolf->ani->current(), "trap");
        EXPECT_FALSE(trap->active_self());
        EXPECT_EQ(t.rig->stage->TrapPool.front(), trap);  // back at the head of the free list
        EXPECT_TRUE(t.rig->stage->ActiveTrapPool.empty());
        // Outlasts the stun: position is released again while rotation stays frozen.
        t.w.Seconds(1.1);
        EXPECT_EQ(t.wolf->object().get_component<engine::RigidBody>()->constraints(),
                  engine::Constraints::freeze_rotation);
    }
}

// With one bullet in the tower, both hits must come from the same object. The area path remembers
// it in crrBullet and ignores the repeat, 100 to 90; the solid path counts both, 100 to 90 to 80.
TEST(WolfContact, TheSameBulletHurtsTwiceInARowOnlyOnTheSolidPath) {
    struct Case {
        bool solid;
        int healthAfterTwo;
        const char* animation;
    };
    for (Case c : {Case{false, 90, "run"}, Case{true, 80, "trap"}}) {
        SCOPED_TRACE(c.solid ? "solid" : "area");
        Contact t(c.solid, 1);
        // Ten units away, so a bullet returned to the tower can be told from one left at the wolf.
        TowerMgr* tower = t.PlaceTower(t.At() + vec3{0, 10, 0});
        SceneObject* bullet = tower->bullet[0];
        t.wolf->ani->play("run", true);
        for (int hit = 0; hit < 2; ++hit) {
            // A counted hit moves the bullet away, so it is activated and placed afresh for each
            // round.
            bullet->set_active(true);
            bullet->set_position(t.At());
            t.w.Frames(2);
        }
        EXPECT_EQ(t.wolf->Health, c.healthAfterTwo);
        EXPECT_EQ(t.wolf->ani->current(), c.animation);  // only the solid path plays "trap"
        // A counted hit hands the bullet back to the tower; an ignored one stays where it hit.
        EXPECT_TRUE(bullet->active_self());
        EXPECT_EQ(bullet->position(), c.solid ? tower->object().position() : t.At());
        if (!c.solid) { EXPECT_EQ(t.wolf->crrBullet, bullet); }
    }
}

TEST(WolfContact, ARushEndsAtAnyHouseSolidlyButOnlyAtTheHuntedOneThroughTheArea) {
    struct Case {
        bool solid;
        bool huntByRoot;   // a crying house hands the root, vision the tagged object
        Mode afterOther;   // after touching another house
        Mode afterHunted;  // after touching the hunted one
    };
    const Case cases[] = {{true, false, Mode::NormalTracking, Mode::NormalTracking},
                          {false, false, Mode::HouseTracking, Mode::NormalTracking},
                          {false, true, Mode::HouseTracking, Mode::HouseTracking}};
    // Through the area, the touched object is compared with the hunted one. Hunting the root never
    // matches the tagged child that is touched, so in the third case the rush goes on even though
    // the hunted house dies.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.solid ? "solid" : "area") + (c.huntByRoot ? ", root" : ", tagged"));
        Contact t(true);
        SceneObject* hunted = t.rig->House(1, t.At() + vec3{0, 40, 0});
        SceneObject* other = t.rig->House(2, t.At() + vec3{40, 0, 0});
        t.wolf->TrackHouse(c.huntByRoot ? hunted : hunted->child(0));
        // Set after TrackHouse, so that nothing the start of a hunt does to the circle can undo
        // the case's choice.
        t.wolf->wolfColl->is_trigger = !c.solid;
        other->set_position(t.At());
        t.w.Frames(2);
        EXPECT_TRUE(t.Dying(other));
        EXPECT_EQ(t.wolf->curTrackingMode, c.afterOther);
        // In the solid case the first touch has already ended the rush, so the second step is
        // skipped.
        if (t.wolf->curTrackingMode == Mode::HouseTracking) {
            hunted->set_position(t.At());
            t.w.Frames(2);
            EXPECT_TRUE(t.Dying(hunted));
            EXPECT_EQ(t.wolf->curTrackingMode, c.afterHunted);
        }
        // The house goes back to its pool a second later.
        t.w.Seconds(1.1);
        // Index 1 is the pool of level 2 houses, where the other house was placed.
        EXPECT_TRUE(t.rig->stage->HouseActivePool[1].empty());
    }
}

TEST(WolfContact, TouchingTheFarmerLosesTheStageOnBothPaths) {
    for (bool solid : {false, true}) {
        SCOPED_TRACE(solid ? "solid" : "area");
        Contact t(solid);
        t.rig->player->object().set_position(t.At() + vec3{0.2f, 0, 0});
        t.w.Frames(2);
        EXPECT_TRUE(t.rig->stage->IsFailed());
        // Losing also stops game time.
        EXPECT_EQ(t.w.world.time_scale(), 0);
    }
}

TEST(WolfContact, ARushingWolfBreaksTheTreesItPressesAgainst) {
    for (bool rushing : {true, false}) {
        SCOPED_TRACE(rushing ? "rushing" : "roaming");
        Contact t(rushing);
        SceneObject& trees = t.w.world.create_object("Trees");
        trees.set_tag("Tree");
        trees.set_layer(Layer("Tree"));
        auto& map = trees.add_component<engine::TileMap>();
        map.set_tileset({engine::Tile{0, "tile_tree_a", "tree"}});
        engine::vec3i cell = map.world_to_cell(t.At() + vec3{0, 1.2f, 0});
        // Five tiles in a row, centred above the wolf, stand between it and the house 4 units up.
        for (int dx = -2; dx <= 2; ++dx) map.set_tile({cell.x + dx, cell.y, 0}, 0);
        trees.add_component<engine::TileMapCollider>();
        t.rig->stage->treeTile = &map;
        SceneObject* house = t.rig->House(1, t.At() + vec3{0, 4, 0});
        if (rushing) {
            t.wolf->TrackHouse(house->child(0));
        } else {
            // A roaming wolf walks through the trees as an area.
            for (int f = 0; f < 40; ++f) {
                // Forty steps of 0.05 carry the held wolf 2 units up, through the row at about 1.2
                // but short of the house. Small steps give the contact frames inside the trees
                // that one jump would miss.
                t.wolf->object().set_position(t.wolf->object().position() + vec3{0, 0.05f, 0});
                t.w.Frames(1);
            }
        }
        t.w.Frames(60);
        EXPECT_EQ(map.has_tile(cell), !rushing);
    }
}
