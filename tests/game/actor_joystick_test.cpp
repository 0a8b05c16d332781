// The joystick pad and the camera that trails the farmer.
#include <gtest/gtest.h>

#include "actor_world_test.hpp"
#include "actors/CameraController.hpp"
#include "actors/JoyStickController.hpp"
#include "engine/animation.hpp"
#include "engine/widgets.hpp"

using namespace actortest;

namespace {

// Builds a canvas with the joystick on it, tied to the rig's farmer, and notes where the knob
// rests. Tests either call the pad's Drag and DragEnd directly or send finger events through the
// world's input, and then look at the knob, the direction or how far the farmer walked. Finger
// positions are given relative to the rest position, so the tests do not depend on where the pad
// sits.
struct Pad {
    ActorWorld w;
    StageRig rig{w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 0};
    SceneObject& canvas = w.world.create_object("Canvas");
    JoyStickController* joy = nullptr;
    vec3 rest;

    // The canvas is scaled before the pad is built, because the pad's Radius depends on that
    // scale. The rest position is read after the first frame, once the pad has started.
    explicit Pad(float canvasScale = 1) {
        canvas.add_component<engine::Canvas>();
        canvas.set_local_scale({canvasScale, canvasScale, 1});
        joy = &w.templates.BuildJoyStick(canvas, rig.player);
        rig.player->object().set_position({0, 0, 0});
        w.Frames(1);
        rest = joy->Stick->position();
    }
    // Puts the event into the world's input; the pad reacts when frames are run afterwards.
    void Finger(engine::PointerPhase phase, vec3 at) { w.world.input().push_pointer({phase, 1, {at.x, at.y}}); }
};

}  // namespace

TEST(ActorJoystick, TheKnobStaysWithinTheRadiusAndTheDirectionIsAUnitVector) {
    struct Case {
        float canvasScale;
        vec3 finger;  // from the rest position
        vec3 knob;
        vec3 dir;
    };
    // At scale 1 the radius is 120. A finger at (300, 400) is 500 away, so the direction is (0.6,
    // 0.8) and the knob stops at 120 times that, (72, 96). At scale 0.5 the radius is 60, which
    // cuts -200 to -60. A finger at rest must give a zero direction, not a division by zero.
    const Case cases[] = {{1, {60, 0, 0}, {60, 0, 0}, {1, 0, 0}},
                          {1, {300, 400, 0}, {72, 96, 0}, {0.6f, 0.8f, 0}},
                          {1, {0, 120, 0}, {0, 120, 0}, {0, 1, 0}},
                          {0.5f, {0, -200, 0}, {0, -60, 0}, {0, -1, 0}},
                          {1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.finger.x) + "," + std::to_string(c.finger.y));
        Pad pad(c.canvasScale);
        EXPECT_FLOAT_EQ(pad.joy->Radius, pad.w.templates.player.padSize * 0.5f * c.canvasScale);
        pad.joy->Drag({engine::PointerPhase::move, 1, (pad.rest + c.finger).xy()});
        vec3 knob = pad.joy->Stick->position() - pad.rest;
        EXPECT_NEAR(knob.x, c.knob.x, 1e-3f);
        EXPECT_NEAR(knob.y, c.knob.y, 1e-3f);
        EXPECT_NEAR(pad.joy->JoyVec.x, c.dir.x, 1e-5f);
        EXPECT_NEAR(pad.joy->JoyVec.y, c.dir.y, 1e-5f);
        // Holds for the finger at rest too: a drag sets the flag even when its direction is zero.
        EXPECT_TRUE(pad.joy->moveFlag);
        pad.joy->DragEnd();
        EXPECT_EQ(pad.joy->Stick->position(), pad.rest);
        EXPECT_EQ(pad.joy->JoyVec, vec3{});
        EXPECT_FALSE(pad.joy->moveFlag);
    }
}

TEST(ActorJoystick, AHeldStickWalksTheFarmerAtHisSpeedHoweverFarItIsPushed) {
    // One push is well inside the radius of 120 and the other far beyond it. Both must cover the
    // same ground, since the direction handed on has length 1 either way.
    for (float push : {30.0f, 500.0f}) {
        Pad pad;
        PlayerManager& p = *pad.rig.player;
        pad.Finger(engine::PointerPhase::down, pad.rest);
        pad.w.Frames(1);
        EXPECT_FALSE(pad.joy->moveFlag);  // a press alone moves nothing
        pad.Finger(engine::PointerPhase::move, pad.rest + vec3{push, 0, 0});
        // No further events are sent: a finger that is held still keeps the farmer walking.
        pad.w.Seconds(1);
        EXPECT_NEAR(p.object().position().x, 2.0f, 0.05f) << push;
        EXPECT_EQ(p.playerAni->state(), "Run");
        p.SetPlayerSpeed(p.GetPlayerSpeed() + 1);
        pad.w.Seconds(1);
        // He walks 2 units in the first second at speed 2, then 3 more at speed 3, which makes 5.
        EXPECT_NEAR(p.object().position().x, 5.0f, 0.08f) << push;
        pad.Finger(engine::PointerPhase::up, pad.rest + vec3{push, 0, 0});
        pad.w.Frames(2);
        EXPECT_EQ(p.playerAni->state(), "Idle");
        vec3 stopped = p.object().position();
        pad.w.Frames(10);
        EXPECT_EQ(p.object().position(), stopped);
    }
}

TEST(ActorJoystick, KeysWalkTheFarmerWhenNoFingerIsOnThePad) {
    Pad pad;
    PlayerManager& p = *pad.rig.player;
    pad.w.world.input().set_move_axis({0, -0.4f});  // half a stick: the speed is the same
    pad.w.Seconds(1);
    EXPECT_NEAR(p.object().position().y, -2.0f, 0.05f);
    EXPECT_EQ(p.playerDirIndex, 2);
    // A finger wins over the keys.
    pad.Finger(engine::PointerPhase::down, pad.rest);
    // The keys still point down here. The finger takes over completely: y stays at -2 while half a
    // second at speed 2 adds 1 to x.
    pad.Finger(engine::PointerPhase::move, pad.rest + vec3{50, 0, 0});
    pad.w.Seconds(0.5);
    EXPECT_NEAR(p.object().position().y, -2.0f, 0.05f);
    EXPECT_NEAR(p.object().position().x, 1.0f, 0.05f);
    pad.Finger(engine::PointerPhase::up, pad.rest);
    // The axis has to be released as well, or the keys would walk him again once the finger is up.
    pad.w.world.input().set_move_axis({0, 0});
    pad.w.Frames(1);
    EXPECT_EQ(p.playerAni->state(), "Idle");
}

TEST(ActorCamera, TheCameraClosesItsShareOfTheGapEachFrame) {
    ActorWorld w;
    SceneObject& target = w.world.create_object("Farmer");
    target.set_position({4, 2, 0});
    SceneObject& cam = w.world.create_object("Camera");
    auto& follow = w.templates.FollowWith(cam, &target);
    w.Frames(1);
    // The camera aims one unit above the target, at its own fixed depth.
    const vec3 goal{4, 3, CameraController::depth};
    // 2 x 1/60 of the way per frame.
    vec3 p = cam.position();
    w.Frames(1);
    vec3 moved = cam.position() - p;
    EXPECT_NEAR(moved.x, (goal.x - p.x) * (2.0f / 60), 1e-4f);
    EXPECT_NEAR(moved.z, (goal.z - p.z) * (2.0f / 60), 1e-4f);
    // Paused: no move.
    w.world.set_time_scale(0);
    p = cam.position();
    w.Frames(5);
    EXPECT_EQ(cam.position(), p);
    w.world.set_time_scale(1);
    // A long frame clamps the share to all of it.
    follow.Smoothvalue = 4;
    w.world.frame(0.3);
    EXPECT_EQ(cam.position(), goal);
}
