// SDL events into the engine's input: pointers through the letterbox, key names, the move axis.
#include <gtest/gtest.h>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "present/InputMapper.hpp"
#include "present/Letterbox.hpp"

namespace {

// Checks how window points, hand-built SDL events and key codes turn into the engine's canvas
// points, key states and move axis. The first two tests ask the mapper directly. The others use a
// fixture: send() passes an event to the mapper together with the world's input, dispatch()
// delivers what has gathered to the world's objects, and only then are results read. Pointer
// events need the window size set beforehand, since the scale and the bars come from it. Canvas
// points count y upwards from the bottom, window points downwards from the top.
TEST(Letterbox, WindowPointsMapToCanvasPointsThroughTheBars) {
    struct Case {
        int w, h;
        engine::vec2 window, canvas;
    } cases[] = {
        {1280, 720, {0, 0}, {0, 720}},
        {1280, 720, {1280, 720}, {1280, 0}},
        {1920, 1080, {960, 540}, {640, 360}},
        {1920, 1080, {0, 1080}, {0, 0}},
        {640, 360, {160, 90}, {320, 540}},
        {1000, 1000, {0, 218.75f}, {0, 720}},  // bars above and below
        {1000, 1000, {1000, 781.25f}, {1280, 0}},
        {2000, 720, {360, 720}, {0, 0}},  // bars left and right
        {2000, 720, {1640, 0}, {1280, 720}},
        {2000, 720, {100, 360}, {-260, 360}},  // in a bar: off the canvas
    };
    // One mapper serves every row, so each new size must fully replace the last. For 1000 x 1000
    // the scale is 1000 / 1280 = 0.78125, the picture is 562.5 high and each bar is 218.75.
    present::InputMapper mapper;
    for (auto& c : cases) {
        mapper.set_window_size(c.w, c.h);
        engine::vec2 got = mapper.to_canvas(c.window.x, c.window.y);
        EXPECT_NEAR(got.x, c.canvas.x, 0.01) << c.w << "x" << c.h;
        EXPECT_NEAR(got.y, c.canvas.y, 0.01) << c.w << "x" << c.h;
        // The way back must undo the mapping even for a point in a bar: canvas x -260 in the 2000
        // wide window returns to pixel 100.
        engine::vec2 back = present::Letterbox(c.w, c.h).to_pixels(got);
        EXPECT_NEAR(back.x, c.window.x, 0.01);
        EXPECT_NEAR(back.y, c.window.y, 0.01);
    }
}

// A key the mapper has no name for, here caps lock, must give an empty string.
TEST(InputMapper, KeyNames) {
    struct Case {
        SDL_Keycode key;
        const char* name;
    } cases[] = {{SDLK_LEFT, "left"},
                 {SDLK_RIGHT, "right"},
                 {SDLK_UP, "up"},
                 {SDLK_DOWN, "down"},
                 {SDLK_w, "w"},
                 {SDLK_d, "d"},
                 {SDLK_SPACE, "space"},
                 {SDLK_TAB, "tab"},
                 {SDLK_ESCAPE, "escape"},
                 {SDLK_1, "1"},
                 {SDLK_4, "4"},
                 {SDLK_F11, "f11"},
                 {SDLK_BACKQUOTE, "grave"},
                 {SDLK_RETURN, "return"},
                 {SDLK_CAPSLOCK, ""}};
    for (auto& c : cases) EXPECT_EQ(present::InputMapper::key_name(c.key), c.name);
}

// A full-screen drag area records where the pointers went, as the joystick pad would.
class PointerTest : public ::testing::Test {
protected:
    // The pad covers the whole 1280 x 720 canvas from its bottom-left corner, so no pointer inside
    // the picture misses it. Its callbacks write into this fixture's seen_, in the order they are
    // called.
    PointerTest() {
        auto& canvas = world_.create_object("Canvas");
        canvas.add_component<engine::Canvas>();
        auto& pad = world_.create_object("Pad", &canvas).add_component<engine::DragArea>();
        pad.size = {1280, 720};
        pad.pivot = {0, 0};
        pad.on_down = [this](engine::vec2 p) { seen_.push_back({'d', p}); };
        pad.on_drag = [this](engine::vec2 p) { seen_.push_back({'m', p}); };
        pad.on_up = [this](engine::vec2 p) { seen_.push_back({'u', p}); };
    }
    void send(const SDL_Event& e) { mapper_.handle(e, world_.input()); }
    // The mapper is updated after the input's own dispatch, and the tests read keys and the axis
    // once both are done. Each call stands for one frame.
    void dispatch() {
        world_.input().dispatch(world_.roots());
        mapper_.update(world_.input());
    }
    // `which` tells a real mouse from SDL's mouse copy of a touch, which carries
    // SDL_TOUCH_MOUSEID. Motion and button events keep their fields in different members of the
    // SDL_Event union, hence the branch.
    static SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x, e.motion.y = y, e.motion.which = which;
        } else {
            e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
        }
        return e;
    }
    // SDL gives finger positions as shares of the window from 0 to 1, y downwards, not as pixels.
    static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x, e.tfinger.y = y;
        return e;
    }
    static SDL_Event key(Uint32 type, SDL_Keycode k, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.repeat = repeat;
        return e;
    }
    static SDL_Event pad_button(Uint8 b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = b;
        return e;
    }
    // SDL's axis values run from -32768 to 32767.
    static SDL_Event stick(Uint8 axis, Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = axis;
        e.caxis.value = v;
        return e;
    }

    struct Seen {
        char phase;
        engine::vec2 at;
    };
    engine::World world_;
    present::InputMapper mapper_;
    std::vector<Seen> seen_;
};

// Seven events go into one dispatch and five must come out, in order: the move before the press
// and the touch's mouse copy leave no trace. The finger at (0.25, 0.75) is pixel (480, 810), which
// at scale 1.5 is canvas (320, 720 - 540 = 180).
TEST_F(PointerTest, MouseAndFingersArriveInCanvasPixels) {
    mapper_.set_window_size(1920, 1080);
    send(mouse(SDL_MOUSEMOTION, 10, 10));  // not pressed: no drag
    send(mouse(SDL_MOUSEBUTTONDOWN, 960, 540));
    send(mouse(SDL_MOUSEMOTION, 0, 1080));
    send(mouse(SDL_MOUSEBUTTONUP, 1920, 0));
    send(mouse(SDL_MOUSEBUTTONDOWN, 960, 540, SDL_TOUCH_MOUSEID));  // a touch's copy as a click
    send(finger(SDL_FINGERDOWN, 77, 0.25f, 0.75f));
    send(finger(SDL_FINGERUP, 77, 0.5f, 0.5f));
    dispatch();
    std::vector<Seen> expected{
        {'d', {640, 360}}, {'m', {0, 0}}, {'u', {1280, 720}}, {'d', {320, 180}}, {'u', {640, 360}}};
    // Stops the test on a wrong count, as the loop below indexes both lists.
    ASSERT_EQ(seen_.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(seen_[i].phase, expected[i].phase) << i;
        EXPECT_NEAR(seen_[i].at.x, expected[i].at.x, 0.01) << i;
        EXPECT_NEAR(seen_[i].at.y, expected[i].at.y, 0.01) << i;
    }
}

TEST_F(PointerTest, ArrowsWasdAndTheStickSetTheMoveAxis) {
    send(key(SDL_KEYDOWN, SDLK_LEFT));
    send(key(SDL_KEYDOWN, SDLK_w));
    dispatch();
    EXPECT_TRUE(world_.input().key_pressed("left"));
    // Left and up together are scaled to length 1, so each part is 0.7071 and a diagonal is no
    // faster than a straight move.
    EXPECT_NEAR(world_.input().move_axis().x, -0.7071, 1e-3);
    EXPECT_NEAR(world_.input().move_axis().y, 0.7071, 1e-3);
    send(key(SDL_KEYDOWN, SDLK_LEFT, true));  // a held key's repeats are not new presses
    send(key(SDL_KEYUP, SDLK_w));
    dispatch();
    // The press belongs to the first dispatch alone, while the key stays held until its key-up
    // arrives.
    EXPECT_FALSE(world_.input().key_pressed("left"));
    EXPECT_TRUE(world_.input().key_held("left"));
    EXPECT_EQ(world_.input().move_axis(), engine::vec2(-1, 0));
    // The stick wins over the keys once it is pushed past its dead zone; SDL's y points down.
    send(stick(SDL_CONTROLLER_AXIS_LEFTX, 32767));
    // Left is still held here, so a positive x shows that the stick replaces the keys and is not
    // added to them.
    send(stick(SDL_CONTROLLER_AXIS_LEFTY, -32768));
    dispatch();
    EXPECT_NEAR(world_.input().move_axis().x, 0.7071, 1e-3);
    EXPECT_NEAR(world_.input().move_axis().y, 0.7071, 1e-3);
    // 3000 of 32767 is about 0.09, inside the dead zone, so the held left key decides the axis
    // again.
    send(stick(SDL_CONTROLLER_AXIS_LEFTX, 3000));
    send(stick(SDL_CONTROLLER_AXIS_LEFTY, 0));
    dispatch();
    EXPECT_EQ(world_.input().move_axis(), engine::vec2(-1, 0)) << "a resting stick leaves the keys";
}

// Each button is released and dispatched before the next, so no key stays held between rows.
TEST_F(PointerTest, GamepadButtonsActAsKeys) {
    struct Case {
        Uint8 button;
        const char* key;
    } cases[] = {{SDL_CONTROLLER_BUTTON_A, "space"},
                 {SDL_CONTROLLER_BUTTON_START, "escape"},
                 {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "tab"}};
    for (auto& c : cases) {
        send(pad_button(c.button, true));
        dispatch();
        EXPECT_TRUE(world_.input().key_pressed(c.key)) << c.key;
        send(pad_button(c.button, false));
        dispatch();
        EXPECT_FALSE(world_.input().key_held(c.key)) << c.key;
    }
}

}  // namespace
