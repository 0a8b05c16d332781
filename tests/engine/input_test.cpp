// Input: pointers routed to the top-most widget, button clicks, drag capture and keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {

// Builds small widget trees in a fresh World and checks which widget gets a pointer and what it
// does with it. One helper adds a canvas with a drawing order, the other hangs a sized widget
// below an object. The hit test is asked of the tree directly, while the click, drag and key tests
// push events into the world's Input and run a frame before reading the outcome. The order of
// events and frames matters, since a press, a capture or a held key carries over from one to the
// next.
SceneObject& canvas(World& w, const std::string& name, int order, SceneObject* parent = nullptr) {
    SceneObject& c = w.create_object(name, parent);
    c.add_component<Canvas>(order);
    return c;
}

// The position is local, so a widget below another is placed relative to it: "left child" at {0,
// 0} ends up at {200, 200}.
template <class W = Image>
W& widget(SceneObject& parent, const std::string& name, vec2 at, vec2 size) {
    SceneObject& obj = parent.add_child(name);
    obj.set_local_position({at.x, at.y, 0});
    W& w = obj.add_component<W>();
    w.size = size;
    return w;
}

// Rectangles are centred on their position: "left" covers 150 to 250 on both axes and its child
// 175 to 225, so {240, 240} misses the child and hits the parent.
TEST(Input, APointerHitsTheTopMostShownWidgetThatCatchesIt) {
    World w;
    SceneObject& high = canvas(w, "high", 5);  // first in the tree, drawn over "low" by its order
    SceneObject& low = canvas(w, "low", 0);
    widget(low, "ground", {640, 360}, {1280, 720});
    Image& left = widget(low, "left", {200, 200}, {100, 100});
    widget(left.object(), "left child", {0, 0}, {50, 50});
    // The siblings cover x from 350 to 450 and from 370 to 470, so 360 lies on the first alone and
    // 460 on the second alone.
    widget(low, "first sibling", {400, 200}, {100, 100});
    widget(low, "second sibling", {420, 200}, {100, 100});
    widget(low, "hidden", {600, 200}, {100, 100}).object().set_active(false);
    // The panel has no widget itself. Switching it off must also take the active widget below it
    // out of the hit test, so {600, 400} falls through to "ground".
    SceneObject& panel = low.add_child("hidden panel");
    widget(panel, "in hidden panel", {600, 400}, {100, 100});
    panel.set_active(false);
    widget<Label>(low, "label", {800, 200}, {100, 100});
    widget(low, "under popup", {200, 500}, {100, 100});
    widget(high, "popup", {200, 500}, {100, 100});
    widget(high, "under nested", {900, 500}, {100, 100});
    // Sits below "low" in the tree but has order 10, so its widget must win over "under nested" on
    // the canvas of order 5 and over "after nested", which comes later under the same parent.
    SceneObject& nested = canvas(w, "nested", 10, &low);
    widget(nested, "nested top", {900, 500}, {100, 100});
    widget(low, "after nested", {900, 500}, {100, 100});

    struct Case {
        vec2 at;
        const char* expected;  // nullptr: nothing
    };
    const Case cases[] = {
        {{200, 200}, "left child"},    {{240, 240}, "left"},   {{460, 200}, "second sibling"},
        {{360, 200}, "first sibling"}, {{600, 200}, "ground"}, {{600, 400}, "ground"},
        {{800, 200}, "ground"},        {{200, 500}, "popup"},  {{900, 500}, "nested top"},
        {{-10, -10}, nullptr},
    };
    for (const Case& c : cases) {
        // No frame has run, so the answer has to come from the tree as it was just built. A point
        // outside "ground", which spans 0 to 1280 by 0 to 720, gives null.
        Widget* hit = Input::hit(w.roots(), c.at);
        std::string got = hit ? hit->object().name() : "nothing";
        EXPECT_EQ(got, c.expected ? c.expected : "nothing") << c.at.x << ", " << c.at.y;
    }
}

// One scripted action of the button test. next_frame and hide use neither the position nor the
// pointer, and steps that give no pointer share id 0, so they act as one finger.
struct Step {
    enum What { down, move, up, next_frame, hide } what;
    vec2 at{};
    int pointer = 0;
};

TEST(Input, AButtonClicksOnlyWhenPressedAndReleasedOverIt) {
    // The button is centred on in and measures 200 by 100, so it spans 540 to 740 by 310 to 410:
    // in2 is still on it, out is not.
    const vec2 in{640, 360}, in2{700, 380}, out{100, 100};
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool interactable;
        int clicks;
    };
    // In "a release lost" both presses come from pointer 0, so the second, off the button, has to
    // replace the first; otherwise the release over the button would count as a click.
    const Case cases[] = {
        {"press and release inside", {{Step::down, in}, {Step::up, in2}}, true, 1},
        {"release outside", {{Step::down, in}, {Step::up, out}}, true, 0},
        {"press outside, release inside", {{Step::down, out}, {Step::up, in}}, true, 0},
        {"drag out and back", {{Step::down, in}, {Step::move, out}, {Step::move, in2}, {Step::up, in2}}, true, 1},
        {"held over frames", {{Step::down, in}, {Step::next_frame}, {Step::next_frame}, {Step::up, in}}, true, 1},
        {"hidden before the release", {{Step::down, in}, {Step::next_frame}, {Step::hide}, {Step::up, in}}, true, 0},
        {"not interactable", {{Step::down, in}, {Step::up, in}}, false, 0},
        {"a release lost, then a press elsewhere", {{Step::down, in}, {Step::down, out}, {Step::up, in}}, true, 0},
        // A button is pressed by one finger at a time; a second one on it neither clicks nor cancels.
        {"a second finger lifts first",
         {{Step::down, in, 1}, {Step::down, in2, 2}, {Step::up, in2, 2}, {Step::up, in, 1}},
         true,
         1},
        {"a second finger lifts first, the first slides off",
         {{Step::down, in, 1}, {Step::down, in2, 2}, {Step::up, in2, 2}, {Step::up, out, 1}},
         true,
         0},
        {"a second finger on a released button",
         {{Step::down, in, 1}, {Step::up, out, 1}, {Step::down, in2, 2}, {Step::up, in2, 2}},
         true,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new World for each case keeps a press left open by one script out of the next.
        World w;
        Button& button = widget<Button>(canvas(w, "ui", 0), "ok", in, {200, 100});
        button.interactable = c.interactable;
        int clicks = 0;
        button.on_click = [&] { ++clicks; };
        for (const Step& s : c.steps) {
            switch (s.what) {
                case Step::down: w.input().push_pointer({PointerPhase::down, s.pointer, s.at}); break;
                case Step::move: w.input().push_pointer({PointerPhase::move, s.pointer, s.at}); break;
                case Step::up: w.input().push_pointer({PointerPhase::up, s.pointer, s.at}); break;
                case Step::next_frame: w.frame(1.0 / 60); break;
                case Step::hide: button.object().set_active(false); break;
            }
        }
        // Gives the events pushed since the last frame a frame to be handled in, while a hidden
        // button is still hidden. Showing it again and running one more frame then proves that the
        // click was dropped and not just put off.
        w.frame(1.0 / 60);
        button.object().set_active(true);
        w.frame(1.0 / 60);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST(Input, ADragStaysWithTheWidgetItPressedWhereverThePointerGoes) {
    World w;
    SceneObject& ui = canvas(w, "ui", 0);
    DragArea& pad = widget<DragArea>(ui, "pad", {200, 200}, {200, 200});
    Button& button = widget<Button>(ui, "button", {800, 200}, {200, 200});
    std::vector<std::string> seen;
    // Records the event and the x coordinate cut to a whole number, such as "drag 800". The inner
    // lambda copies what, because the parameter is gone once note has returned.
    auto note = [&](const char* what) {
        return [&seen, what](vec2 p) { seen.push_back(what + std::to_string(int(p.x))); };
    };
    pad.on_down = note("down ");
    pad.on_drag = note("drag ");
    pad.on_up = note("up ");
    int clicks = 0;
    button.on_click = [&] { ++clicks; };

    Input& in = w.input();
    in.push_pointer({PointerPhase::down, 1, {200, 200}});
    in.push_pointer({PointerPhase::move, 1, {800, 200}});  // over the button
    in.push_pointer({PointerPhase::down, 2, {800, 200}});  // a second finger taps the button
    in.push_pointer({PointerPhase::up, 2, {800, 200}});
    in.push_pointer({PointerPhase::down, 4, {250, 250}});  // and another lands on the held pad
    in.push_pointer({PointerPhase::move, 4, {150, 150}});
    in.push_pointer({PointerPhase::up, 4, {150, 150}});
    w.frame(1.0 / 60);
    EXPECT_EQ(in.captured(1), &pad);
    EXPECT_EQ(in.captured(4), nullptr);
    in.push_pointer({PointerPhase::move, 1, {1200, 700}});  // off every widget
    // Pointer 1 lets go over the button but had pressed the pad, so the pad gets "up 800" and the
    // button no click.
    in.push_pointer({PointerPhase::up, 1, {800, 200}});
    in.push_pointer({PointerPhase::move, 1, {210, 200}});  // released: no longer the pad's
    in.push_pointer({PointerPhase::move, 3, {200, 200}});  // a pointer that pressed nothing
    w.frame(1.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"down 200", "drag 800", "drag 1200", "up 800"}));
    // The one click is the tap of pointer 2.
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(in.captured(1), nullptr);
}

TEST(Input, KeysAreHeldUntilReleasedAndPressedForOneFrame) {
    World w;
    Input& in = w.input();
    struct Frame {
        std::vector<std::pair<const char*, bool>> keys;  // pushed before the frame
        bool held, pressed;
    };
    // The rows share one Input and depend on their order: the third is a repeat because the first
    // pressed the key and nothing has released it since.
    const Frame frames[] = {
        {{{"Space", true}}, true, true},
        {{}, true, false},
        {{{"Space", true}}, true, false},  // a repeat is no new press
        {{{"Space", false}}, false, false},
        {{{"Space", true}, {"Space", false}}, false, true},  // tapped within one frame
        {{}, false, false},
    };
    int n = 0;
    for (const Frame& f : frames) {
        SCOPED_TRACE(++n);
        for (auto& [key, down] : f.keys) in.push_key(key, down);
        w.frame(1.0 / 60);
        EXPECT_EQ(in.key_held("Space"), f.held);
        EXPECT_EQ(in.key_pressed("Space"), f.pressed);
        // No row pushes "Tab", so this catches an answer that ignores which key was asked for.
        EXPECT_FALSE(in.key_pressed("Tab"));
    }
}

}  // namespace
}  // namespace engine
