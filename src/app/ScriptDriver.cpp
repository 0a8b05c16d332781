/*
 * Feeds a parsed script into the world as pointer, key, axis, advert, focus and console input when
 * the commands fall due. before_frame moves next_ through the time-ordered list, and run picks the
 * action by verb. Two things outlast a command: one-argument key presses, which the next
 * before_frame releases, and the joystick drag, which stays down until a release command. A
 * command that reports trouble goes through fail, which collects the message and lets the script
 * go on.
 */
#include "app/ScriptDriver.hpp"

#include <cmath>

#include "app/FocusPause.hpp"
#include "app/Options.hpp"
#include "engine/input.hpp"
#include "engine/scene_object.hpp"
#include "engine/scripted_ads.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

namespace app {
namespace {
// Separate pointer numbers let a tap happen while the joystick is still held.
constexpr int kTapPointer = 1;
constexpr int kJoystickPointer = 2;
// Ten steps of 0.1 add up to 0.9999999999999999, and with this margin a command for 1.0 still runs
// in that frame.
constexpr double kEarly = 1e-9;  // a command written for t runs in the frame that starts at t
}  // namespace

ScriptDriver::ScriptDriver(engine::World& world, std::vector<ScriptCommand> commands, std::string source,
                           FocusPause* focus)
    : world_(world), focus_(focus), commands_(std::move(commands)), source_(std::move(source)) {}

void ScriptDriver::before_frame(double real_time) {
    // Releasing first leaves last frame's keys down for one frame, and a key pressed again now
    // goes up before it goes down. A frame at 0.25 then runs commands for 0.1 and 0.2 together, in
    // list order.
    release_keys();
    while (next_ < commands_.size() && commands_[next_].at <= real_time + kEarly) run(commands_[next_++]);
}

// A key with two arguments changes state until the script changes it again; with one it is pressed
// for a frame. Focus lines do nothing without a focus listener.
void ScriptDriver::run(const ScriptCommand& c) {
    if (c.verb == "tap") tap(c);
    else if (c.verb == "hold") hold(c);
    else if (c.verb == "release") release();
    else if (c.verb == "key" && c.args.size() == 2) world_.input().push_key(c.args[0], c.args[1] == "down");
    else if (c.verb == "key") key(c.args[0]);
    else if (c.verb == "pointer") world_.input().push_pointer(recorded_pointer(c));
    else if (c.verb == "axis") world_.input().set_move_axis(recorded_axis(c));
    else if (c.verb == "ad") ad(c);
    else if (c.verb == "focus" && focus_) c.args[0] == "lost" ? focus_->lost() : focus_->gained();
    else if (c.verb == "console") {
        // An empty answer means the command was done; other text is the reason it was refused.
        if (auto answer = world_.console().run(c.rest); !answer.empty()) fail(c, answer);
    }
    // The rest of a recording's lines (its versions, seed, settings and frame times) matter to a
    // replay only: as a script, a recording plays its input at the times written.
}

// Takes phase, pointer number, x and y: "down 1 320 240" presses pointer 1 at (320, 240). The
// parsed numbers are used without a test, so the line must have been checked beforehand.
engine::PointerEvent recorded_pointer(const ScriptCommand& c) {
    const std::string& phase = c.args[0];
    return {phase == "down" ? engine::PointerPhase::down
            : phase == "up" ? engine::PointerPhase::up
                            : engine::PointerPhase::move,
            static_cast<int>(*parse_whole(c.args[1])),
            {static_cast<float>(*parse_number(c.args[2])), static_cast<float>(*parse_number(c.args[3]))}};
}

engine::vec2 recorded_axis(const ScriptCommand& c) {
    return {static_cast<float>(*parse_number(c.args[0])), static_cast<float>(*parse_number(c.args[1]))};
}

void ScriptDriver::fail(const ScriptCommand& c, const std::string& why) {
    std::string text = source_ + ":" + std::to_string(c.line) + ": " + c.verb + ": " + why;
    failures_.push_back(text);
    world_.log().error("script " + text);
}

// Returns null with the reason in `why`, which is left untouched on success.
engine::Widget* ScriptDriver::widget_at(const std::string& path, std::string& why) const {
    engine::SceneObject* obj = nullptr;
    if (path.find('/') != std::string::npos) {
        obj = world_.find(path);
    } else {
        // A bare name must be unique, or the tap could land on the wrong one of two objects.
        auto all = world_.find_all(path);
        if (all.size() > 1) {
            why = "more than one shown object is named '" + path + "'; give its path";
            return nullptr;
        }
        if (!all.empty()) obj = all.front();
    }
    if (!obj) {
        why = "no shown object '" + path + "'";
        return nullptr;
    }
    auto* w = obj->get_component<engine::Widget>();
    if (!w) why = "object '" + path + "' is not a widget";
    return w;
}

void ScriptDriver::tap(const ScriptCommand& c) {
    std::string why;
    auto* w = widget_at(c.args[0], why);
    if (!w) return fail(c, why);
    engine::vec2 p = w->screen_rect().center();
    // Both events use one point in the same frame, so the widget cannot move between press and
    // release.
    world_.input().push_pointer({engine::PointerPhase::down, kTapPointer, p});
    world_.input().push_pointer({engine::PointerPhase::up, kTapPointer, p});
}

void ScriptDriver::hold(const ScriptCommand& c) {
    std::string why;
    auto* w = widget_at(joystick_name, why);
    if (!w) return fail(c, why);
    engine::vec2 dir{static_cast<float>(*parse_number(c.args[0])), static_cast<float>(*parse_number(c.args[1]))};
    float len = std::hypot(dir.x, dir.y);
    // Only the direction counts: (3, 4) has length 5 and becomes (0.6, 0.8). A zero direction
    // skips the division and holds the stick at its centre.
    if (len > 0) dir = {dir.x / len, dir.y / len};
    engine::rect r = w->screen_rect();
    // A later hold moves the pointer already down and keeps the first origin, so no second press
    // is sent.
    if (!holding_) {
        hold_origin_ = r.center();
        world_.input().push_pointer({engine::PointerPhase::down, kJoystickPointer, hold_origin_});
        holding_ = true;
    }
    // Pushed to the rim of the pad, as a thumb would.
    float reach = r.h * 0.5f;
    // With an origin of (150, 150), a pad 200 high and direction (0.6, 0.8), the reach is 100 and
    // the pointer goes to (210, 230).
    engine::vec2 to{hold_origin_.x + dir.x * reach, hold_origin_.y + dir.y * reach};
    world_.input().push_pointer({engine::PointerPhase::move, kJoystickPointer, to});
}

void ScriptDriver::release() {
    if (!holding_) return;
    world_.input().push_pointer({engine::PointerPhase::up, kJoystickPointer, hold_origin_});
    holding_ = false;
}

void ScriptDriver::key(const std::string& name) {
    world_.input().push_key(name, true);
    keys_down_.push_back(name);
}

void ScriptDriver::release_keys() {
    for (auto& k : keys_down_) world_.input().push_key(k, false);
    keys_down_.clear();
}

void ScriptDriver::ad(const ScriptCommand& c) {
    // Only the scripted service can have its answers set, so with another one the command is
    // recorded as failed.
    auto* ads = dynamic_cast<engine::ScriptedAdService*>(&world_.ads());
    if (!ads) return fail(c, "the advert service of this run takes no script answers");
    const std::string& a = c.args[0];
    using Answer = engine::ScriptedAdService::Answer;
    if (a == "ready") ads->set_ready(true);
    else if (a == "unready") ads->set_ready(false);
    else if (a == "finished") ads->set_answer(Answer::finished);
    else if (a == "skipped") ads->set_answer(Answer::skipped);
    else if (a == "failed") ads->set_answer(Answer::failed);
}

}  // namespace app
