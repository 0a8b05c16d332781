// What the stage's templates add to the game's looks: a wolf shows its defeated drawing while it
// dies, stars while it is caught, and its health bar's frame follows the bar of each life; the
// farmer carries the bought key; the house effects play their motion from the start every time
// they are shown; the level chooser's ring follows the level.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actor_world_test.hpp"
#include "engine/animation.hpp"
#include "engine/sprite.hpp"
#include "hud/InGameUIMgr.hpp"
#include "scenes/LevelRing.hpp"
#include "scenes/WolfLook.hpp"
#include "stage/HouseMgr.hpp"

using namespace actortest;

namespace {

// The renderer is reached through wolf.ani, so the result is the look of the level worn at the
// moment of the call. A new life can point ani at another animation, so call this again after a
// revival instead of keeping the reference.
const engine::SpriteRenderer& ShownLook(WolfMgr& wolf) {
    return *wolf.ani->object().get_component<engine::SpriteRenderer>();
}

// The x scale of the frame is compared directly with the x scale of wolfHealthBar, so both numbers
// are in the same local units. The wolf must have a child named HealthBarFrame, because the result
// of the search is used unchecked.
float FrameWidth(WolfMgr& wolf) { return wolf.object().find_child("HealthBarFrame")->local_scale().x; }

}  // namespace

// One wolf is taken through three lives. The first ends after a partial wound, the second wears
// the next level's look, and the third has to reuse the skeleton that has just played its death.
TEST(SceneLooks, AWolfLooksDefeatedWhileDyingAndItsBarFrameGrowsWithItsLife) {
    ActorWorld w;
    w.templates.wolf.levels = 2;  // the third life wears the second level's animation again
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 1);
    WolfMgr& wolf = rig.Wolf();
    w.Frames(2);
    EXPECT_EQ(ShownLook(wolf).sprite, "wolf_lv1");
    EXPECT_NEAR(FrameWidth(wolf), 0.3f, 1e-6f);
    // A copy, not a reference: after the revival ShownLook returns another renderer, and this size
    // is what the larger one is measured against.
    const engine::vec2 firstSize = ShownLook(wolf).size;

    // The wound has to leave the wolf alive, since the checks that follow need a bar that is
    // shorter but still in use.
    wolf.LoseHealth(40);
    w.Frames(2);
    EXPECT_NEAR(FrameWidth(wolf), 0.3f, 1e-6f) << "the frame keeps the full bar's width";
    EXPECT_LT(wolf.wolfHealthBar->local_scale().x, FrameWidth(wolf));

    SceneObject* stars = wolf.object().find_child("StunStars");
    ASSERT_NE(stars, nullptr);
    EXPECT_FALSE(stars->active_self());
    // The animation is started by hand, without a trap in the stage, which shows that the stars
    // follow what the skeleton plays. Going back to idle must hide them again.
    wolf.ani->play("trap", false);
    w.Frames(1);
    EXPECT_TRUE(stars->active_self()) << "caught: stars over the head";
    wolf.ani->play("idle", true);
    w.Frames(1);
    EXPECT_FALSE(stars->active_self());

    // Passing the current Health takes exactly what the earlier loss of 40 left, so the blow is
    // fatal whatever the wolf's full health is.
    wolf.LoseHealth(wolf.Health);
    w.Frames(2);
    EXPECT_EQ(ShownLook(wolf).sprite, "wolf_dead");
    // The 6.3 seconds are 1 + 5 and a margin of 0.3 for the frames on which the timers run out.
    w.Seconds(6.3);  // the death second and the five seconds until the revival
    ASSERT_FALSE(wolf.isDied);
    w.Frames(2);
    EXPECT_EQ(ShownLook(wolf).sprite, "wolf_lv2");
    // The frame's width belongs to the life: 0.3 in the first and 0.5 in the second.
    EXPECT_NEAR(FrameWidth(wolf), 0.5f, 1e-6f);
    EXPECT_GT(ShownLook(wolf).size.x, firstSize.x) << "a stronger wolf is drawn larger";

    wolf.LoseHealth(wolf.Health);
    w.Seconds(6.3);
    ASSERT_FALSE(wolf.isDied);
    w.Frames(2);
    // With two levels the list ends at index 1, so the third life gets the same pointer as the
    // second. The skeleton therefore still has the death it played last, and the revival has to
    // start another animation on it, which the last check confirms.
    EXPECT_EQ(wolf.ani, wolf.levelAnis[1]) << "the same animation as the life before";
    EXPECT_EQ(ShownLook(wolf).sprite, "wolf_lv2");
    EXPECT_NE(wolf.ani->current(), "death") << "standing, not faint";
}

// Most frames a wolf's look visits none of its levels' animations, however busy other wolves'
// animations are; whatever any level's animation plays, whichever animation or look a level is
// given (one shared with another wolf too), every wolf's drawings follow at the next frame.
TEST(SceneLooks, EveryLevelsDrawingFollowsItsAnimationWhateverChanged) {
    // Two wolves with three levels each are changed step by step, and after each step the drawings
    // of both are compared, so a change that leaks from one wolf to the other shows up as well.
    ActorWorld w;
    w.templates.wolf.levels = 3;
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 2);
    WolfMgr& wolf = rig.Wolf();
    WolfMgr& other = rig.Wolf(1);
    WolfLook* look = wolf.object().get_component<WolfLook>();
    WolfLook* otherLook = other.object().get_component<WolfLook>();
    ASSERT_NE(look, nullptr);
    ASSERT_NE(otherLook, nullptr);
    // The steps below index up to level 3 in these four lists, so a shorter list must end the test
    // here.
    ASSERT_EQ(look->levelLooks.size(), 3u);
    ASSERT_EQ(otherLook->levelLooks.size(), 3u);
    ASSERT_EQ(wolf.levelAnis.size(), 3u);
    ASSERT_EQ(other.levelAnis.size(), 3u);
    w.Frames(2);
    // These four lists are copies. The steps overwrite entries of the wolves' own lists, and the
    // copies keep the original pointers both for putting them back and for reading a drawing while
    // its entry is null.
    const std::vector<engine::SpriteRenderer*> looks = look->levelLooks;
    const std::vector<engine::SpriteRenderer*> otherLooks = otherLook->levelLooks;
    const std::vector<engine::Skeleton*> anis = wolf.levelAnis;
    const std::vector<engine::Skeleton*> otherAnis = other.levelAnis;
    // The living drawings are taken from the first wolf and serve as the expectation for both, so
    // the two wolves must be built with the same sprites per level.
    const std::vector<std::string> living = look->levelSprites;
    // A stand-in animation, already dying before it takes a level's place.
    SceneObject& spare = w.world.create_object("SpareAnimation");
    engine::Skeleton& dying = spare.add_component<engine::Skeleton>();
    dying.play("death", false);
    // A frame passes so that the start of the death and the later swap into a level fall in
    // different frames. The look then has to notice the new pointer itself and cannot rely on a
    // freshly started animation.
    w.Frames(1);

    // One step of a running sequence. The drawings listed are the full state expected after the
    // step, including what earlier steps left behind.
    struct Case {
        const char* what;
        std::function<void()> change;
        std::vector<const char*> drawings;       // of the first wolf's levels 1, 2, 3 ("" for its own)
        std::vector<const char*> otherDrawings;  // of the second wolf's
    };
    // The order matters: the steps share the same two wolves and the same spare skeleton, and many
    // of them undo the one before. Inserting or moving a step changes the starting point of those
    // after it.
    const std::vector<Case> cases = {
        {"nothing changed", [] {}, {"", "", ""}, {"", "", ""}},
        {"a level not worn now dies", [&] { anis[1]->play("death", false); }, {"", "wolf_dead", ""}, {"", "", ""}},
        {"and stands up again", [&] { anis[1]->play("idle", true); }, {"", "", ""}, {"", "", ""}},
        {"a level given a dying animation in place",
         [&] { wolf.levelAnis[2] = &dying; },
         {"", "", "wolf_dead"},
         {"", "", ""}},
        {"and its own again", [&] { wolf.levelAnis[2] = anis[2]; }, {"", "", ""}, {"", "", ""}},
        {"a level without a look dies",
         [&] {
             // With its entry null, level 3 keeps the living drawing although its skeleton now
             // plays death. The next step puts the pointer back without starting any animation and
             // expects wolf_dead, so the look must catch up from the skeleton's present state.
             look->levelLooks[2] = nullptr;
             anis[2]->play("death", false);
         },
         {"", "", ""},
         {"", "", ""}},
        {"and is given its look back", [&] { look->levelLooks[2] = looks[2]; }, {"", "", "wolf_dead"}, {"", "", ""}},
        {"and gets up", [&] { anis[2]->play("idle", true); }, {"", "", ""}, {"", "", ""}},
        {"the other wolf's level dies",
         [&] { otherAnis[1]->play("death", false); },
         {"", "", ""},
         {"", "wolf_dead", ""}},
        {"and gets up", [&] { otherAnis[1]->play("idle", true); }, {"", "", ""}, {"", "", ""}},
        {"both wolves' third levels given the one dying animation",
         [&] {
             // The spare skeleton has been playing death since before the loop, so both wolves
             // must change on the swap alone. From here one play call on it has to reach two
             // wolves, until they get their own skeletons back one after the other.
             wolf.levelAnis[2] = &dying;
             other.levelAnis[2] = &dying;
         },
         {"", "", "wolf_dead"},
         {"", "", "wolf_dead"}},
        {"settled a frame", [] {}, {"", "", "wolf_dead"}, {"", "", "wolf_dead"}},
        {"which stands up", [&] { dying.play("idle", true); }, {"", "", ""}, {"", "", ""}},
        {"and dies again", [&] { dying.play("death", false); }, {"", "", "wolf_dead"}, {"", "", "wolf_dead"}},
        {"the first wolf given its own again",
         [&] { wolf.levelAnis[2] = anis[2]; },
         {"", "", ""},
         {"", "", "wolf_dead"}},
        {"the shared one stands up", [&] { dying.play("idle", true); }, {"", "", ""}, {"", "", ""}},
        {"and dies", [&] { dying.play("death", false); }, {"", "", ""}, {"", "", "wolf_dead"}},
        {"the second wolf given its own again", [&] { other.levelAnis[2] = otherAnis[2]; }, {"", "", ""}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        c.change();
        // A single frame is the whole allowance: a drawing that follows one frame later fails.
        w.Frames(1);
        for (size_t i = 0; i < 3; ++i) {
            // An entry without text stands for the level's own drawing. For the step where the
            // second level dies, the expected row is living[0], wolf_dead, living[2].
            const std::string expected = *c.drawings[i] ? c.drawings[i] : living[i];
            // The check goes through the saved pointers, because look->levelLooks holds a null for
            // level 3 during one of the steps.
            EXPECT_EQ(looks[i]->sprite, expected) << c.what << ": level " << i + 1;
            const std::string otherExpected = *c.otherDrawings[i] ? c.otherDrawings[i] : living[i];
            EXPECT_EQ(otherLooks[i]->sprite, otherExpected) << c.what << ": the other wolf's level " << i + 1;
        }
    }
}

TEST(SceneLooks, TheFarmerCarriesTheKeyOnceItIsBought) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 0);
    SceneObject* key = rig.player->object().find_child("CarriedKey");
    ASSERT_NE(key, nullptr);
    w.Frames(2);
    EXPECT_FALSE(key->active_self());
    // The flag is set directly on the stage, with no purchase made, and one frame must be enough
    // for the key to appear.
    rig.stage->HasFinalKey = true;
    w.Frames(1);
    EXPECT_TRUE(key->active_self());
}

TEST(SceneLooks, HouseEffectsReplayEveryTimeTheyAreShown) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, 0);
    SceneObject* root = rig.House(2, {3, 3, 0});
    auto& house = *root->get_component<HouseMgr>();
    // Both effects of the same house go through the same steps: shown, left running, hidden for
    // three frames and shown again.
    for (SceneObject* effect : {house.GoldAnimaion, house.CryingAnimation}) {
        SCOPED_TRACE(effect->name());
        auto& motion = *effect->get_component<engine::Skeleton>();
        effect->set_active(true);
        w.Frames(1);
        // Nothing here calls play, so a motion that is running must have been started by showing
        // the effect.
        EXPECT_FALSE(motion.current().empty());
        w.Seconds(0.5);
        // The tolerance leaves room for the frame that ran before the half second.
        EXPECT_NEAR(motion.elapsed(), 0.5, 0.03) << "staying shown, it plays on";
        effect->set_active(false);
        w.Frames(3);
        effect->set_active(true);
        w.Frames(1);
        // About half a second had been played before the effect was hidden, so a motion that
        // merely resumed would be far above 0.03.
        EXPECT_LT(motion.elapsed(), 0.03) << "shown again, it starts over";
        effect->set_active(false);
    }
    EXPECT_EQ(house.GoldAnimaion->get_component<engine::Skeleton>()->current(), "pop");
    EXPECT_EQ(house.CryingAnimation->get_component<engine::Skeleton>()->current(), "cry");
}

TEST(SceneLooks, TheLevelRingSitsOnTheChosenLevelOnly) {
    engine::World world;
    SceneObject& dormant = world.create_object("DormantHud");
    dormant.set_active(false);  // the bar's state without its set-up
    auto& ui = dormant.add_component<InGameUIMgr>();
    SceneObject& chooser = world.create_object("HouseActionPanel");
    auto& ring = chooser.add_component<LevelRing>();
    ring.ui = &ui;
    ring.ring = &chooser.add_child("LevelRing");
    for (int level = 1; level <= 4; ++level) {
        SceneObject& button = chooser.add_child("SetBuildingLevel:" + std::to_string(level));
        // Level n sits at x = 76 * n but at index n - 1 of levelButtons. Level 3 is therefore the
        // third entry, at 228.
        button.set_local_position({76.0f * static_cast<float>(level), 0, 0});
        ring.levelButtons.push_back(&button);
    }
    // Levels 0 and 5 lie just outside the four buttons and must hide the ring; their x is not
    // compared. The 0 comes right after a shown level, so the ring really has to be switched off.
    struct Case {
        int level;
        bool shown;
        float x;
    } cases[] = {{1, true, 76}, {3, true, 228}, {4, true, 304}, {0, false, 0}, {5, false, 0}};
    for (const Case& c : cases) {
        ui.ActiveActionLevel = c.level;
        world.frame(1.0 / 60);
        EXPECT_EQ(ring.ring->active_self(), c.shown) << "level " << c.level;
        // Exact comparison works because these multiples of 76 are whole numbers that a float
        // holds without rounding.
        if (c.shown) { EXPECT_EQ(ring.ring->local_position().x, c.x) << "level " << c.level; }
    }
}
