// Where the off-screen markers sit: the first free point of the way toward the screen's centre,
// and the controls' rects kept between frames only while the controls stay put.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/ControlClearance.hpp"

namespace {

using engine::rect;
using engine::vec2;

// Every point of the way tried in turn, each against every control: what ClearSpot must answer.
vec2 StepByStep(vec2 at, vec2 size, vec2 centre, const std::vector<rect>& controls) {
    for (int step = 0; step <= ControlClearance::kSteps; ++step) {
        const float t = static_cast<float>(step) / ControlClearance::kSteps;
        const vec2 p{at.x + (centre.x - at.x) * t, at.y + (centre.y - at.y) * t};
        const float x0 = p.x - size.x * 0.5f, y0 = p.y - size.y * 0.5f;
        bool covered = false;
        for (const rect& r : controls)
            covered |= x0 < r.x + r.w && r.x < x0 + size.x && y0 < r.y + r.h && r.y < y0 + size.y;
        if (!covered) return p;
    }
    return at;
}

void ExpectSameBits(vec2 got, vec2 want, const std::string& what) {
    EXPECT_EQ(got.x, want.x) << what;
    EXPECT_EQ(got.y, want.y) << what;
}

TEST(MarkerClearSpot, NamedLayouts) {
    const vec2 centre{640, 360}, size{40, 40};
    struct Case {
        const char* name;
        vec2 at;
        std::vector<rect> controls;
        vec2 want;
    } cases[] = {
        {"no controls: where it was wanted", {1240, 360}, {}, {1240, 360}},
        {"a control elsewhere", {1240, 360}, {{0, 0, 200, 100}}, {1240, 360}},
        // The way runs left by 12.5 px a step; the marker's left edge must pass x = 1100 + 0.
        {"a panel on the right edge", {1240, 360}, {{1100, 300, 180, 120}}, {1077.5f, 360}},
        {"touching edges do not cover", {1240, 360}, {{1260, 300, 20, 120}}, {1240, 360}},
        {"two panels one after the other", {1240, 360}, {{1100, 300, 180, 120}, {1000, 340, 80, 40}}, {977.5f, 360}},
        {"covered all the way: where it was wanted", {1240, 360}, {{0, 0, 1280, 720}}, {1240, 360}},
        {"a corner: free where the edges meet exactly", {40, 680}, {{0, 600, 300, 120}}, {227.5f, 580}},
    };
    for (const Case& c : cases) {
        const vec2 got = ControlClearance::ClearSpot(c.at, size, centre, c.controls);
        ExpectSameBits(got, StepByStep(c.at, size, centre, c.controls), c.name);
        EXPECT_NEAR(got.x, c.want.x, 1e-3f) << c.name;
        EXPECT_NEAR(got.y, c.want.y, 1e-3f) << c.name;
    }
}

// Random layouts, many with edges laid exactly where a point of the way puts a marker's edge (the
// places where a skipped step could be the free one): the same point, to the bit, as every step tried.
TEST(MarkerClearSpot, TheSamePointAsTryingEveryStep) {
    std::mt19937 rng(13);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    const vec2 centre{640, 360};
    int moved = 0;
    for (int trial = 0; trial < 20000; ++trial) {
        const vec2 size{uniform(10, 90), uniform(10, 90)};
        vec2 at{uniform(20, 1260), uniform(20, 700)};
        if (trial % 3 == 0) at.x = trial % 2 ? 20.f : 1260.f;  // on the edge, as the markers are
        std::vector<rect> controls;
        for (int n = static_cast<int>(rng() % 6); n > 0; --n) {
            rect r{uniform(0, 1200), uniform(0, 680), uniform(5, 300), uniform(5, 200)};
            if (rng() % 2) {  // an edge where the marker's edge is at some step
                const float t = static_cast<float>(rng() % (ControlClearance::kSteps + 1)) / ControlClearance::kSteps;
                const vec2 p{at.x + (centre.x - at.x) * t, at.y + (centre.y - at.y) * t};
                switch (rng() % 4) {
                    case 0: r.x = p.x + size.x * 0.5f; break;
                    case 1: r.x = p.x - size.x * 0.5f - r.w; break;
                    case 2: r.y = p.y + size.y * 0.5f; break;
                    default: r.y = p.y - size.y * 0.5f - r.h; break;
                }
            }
            controls.push_back(r);
        }
        const vec2 want = StepByStep(at, size, centre, controls);
        moved += want.x != at.x || want.y != at.y;
        ExpectSameBits(ControlClearance::ClearSpot(at, size, centre, controls), want, "trial " + std::to_string(trial));
        if (HasFailure()) return;
    }
    EXPECT_GT(moved, 1000);  // the layouts do push markers inward
}

TEST(MarkerClearSpot, NotANumberLeavesTheWayAsItWas) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<rect> controls{{1100, 300, 180, 120}, {nan, 0, 10, 10}};
    for (vec2 at : {vec2{nan, 360}, vec2{1240, nan}, vec2{1240, 360}}) {
        const vec2 got = ControlClearance::ClearSpot(at, {40, 40}, {640, 360}, controls);
        const vec2 want = StepByStep(at, {40, 40}, {640, 360}, controls);
        EXPECT_TRUE(got.x == want.x || (std::isnan(got.x) && std::isnan(want.x)));
        EXPECT_TRUE(got.y == want.y || (std::isnan(got.y) && std::isnan(want.y)));
    }
}

// A kept rect is given back only while it is still the control's rect: after the control or a
// parent moved, turned into a mirror, was resized, re-pivoted, hidden or shown again.
TEST(MarkerControlRects, FollowWhateverMovesTheControls) {
    engine::World world;
    world.begin_build();
    engine::SceneObject& hud = world.create_object("Hud");
    engine::SceneObject& bar = hud.add_child("Bar");
    engine::Image& button = bar.add_child("Button").add_component<engine::Image>();
    engine::Image& gold = hud.add_child("Gold").add_component<engine::Image>();
    engine::SceneObject& panel = world.create_object("Panel");
    engine::Image& key = panel.add_child("Key").add_component<engine::Image>();
    world.end_build();
    button.size = {80, 40};
    bar.set_local_position({600, 40, 0});
    gold.object().set_local_position({100, 680, 0});
    key.size = {30, 30};
    std::vector<engine::Widget*> controls{&button, nullptr, &gold};

    ControlClearance clearance;
    struct Change {
        const char* name;
        std::function<void()> apply;
    } changes[] = {
        {"as built", [] {}},
        {"nothing changed", [] {}},
        {"the bar moved",
         [&] {
             bar.set_local_position({640, 60, 0});
         }},
        {"the hud scaled",
         [&] {
             hud.set_local_scale({2, 2, 1});
         }},
        {"the button moved in the bar",
         [&] {
             button.object().set_local_position({10, 0, 0});
         }},
        {"the button mirrored",
         [&] {
             button.object().set_local_scale({-1, 1, 1});
         }},
        {"the button resized",
         [&] {
             button.size = {120, 40};
         }},
        {"the button re-pivoted",
         [&] {
             button.pivot = {0, 1};
         }},
        {"the bar hidden", [&] { bar.set_active(false); }},
        {"the bar moved while hidden",
         [&] {
             bar.set_local_position({300, 60, 0});
         }},
        {"the bar shown", [&] { bar.set_active(true); }},
        {"the gold re-parented under the bar", [&] { gold.object().set_parent(&bar); }},
        {"the hud moved the gold through its new parent",
         [&] {
             hud.set_local_position({5, 5, 0});
         }},
        {"the bar hidden again", [&] { bar.set_active(false); }},
        {"the hud moved while the bar was hidden",
         [&] {
             hud.set_local_position({9, 9, 0});
         }},
        {"the bar shown again", [&] { bar.set_active(true); }},
        {"the gold back under the hud", [&] { gold.object().set_parent(&hud); }},
        {"the bar moved after the gold left it",
         [&] {
             bar.set_local_position({320, 90, 0});
         }},
        {"a key in a panel of its own joins the list", [&] { controls.push_back(&key); }},
        {"the key's panel moved",
         [&] {
             panel.set_local_position({50, 300, 0});
         }},
        {"nothing changed again", [] {}},
    };
    for (const Change& c : changes) {
        c.apply();
        std::vector<rect> want;
        for (const engine::Widget* w : controls)
            if (w && w->shown()) want.push_back(w->screen_rect());
        EXPECT_EQ(clearance.rects(controls), want) << c.name;
        EXPECT_EQ(clearance.last_rects(), want) << c.name;
    }
}

}  // namespace
