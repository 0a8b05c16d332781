#pragma once
#include <string>

#include "engine/math.hpp"

namespace engine {
class World;
class Widget;
}  // namespace engine

namespace app {

// The bot's hand on the screen. It acts only as a finger would: a tap presses and releases over a
// shown widget, steering drags the on-screen joystick from its centre toward a direction. The events
// go into the engine's input queue and take effect in the next frame.
class Finger {
public:
    explicit Finger(engine::World& world) : world_(world) {}

    // Taps the shown widget with this name (or path); false when no such widget is shown.
    bool tap(const std::string& name);
    // Holds the joystick toward this direction (screen and map axes agree); a tiny change of
    // direction sends nothing, as a thumb that does not move.
    bool steer(engine::vec2 direction);
    // Lifts the thumb off the joystick.
    void let_go();
    bool holding() const { return holding_; }

    int taps() const { return taps_; }
    int drags() const { return drags_; }

    // Pointer ids of the bot, apart from those a script uses.
    static constexpr int tap_pointer = 11;
    static constexpr int stick_pointer = 12;

private:
    engine::Widget* shown_widget(const std::string& name) const;

    engine::World& world_;
    bool holding_ = false;
    engine::vec2 origin_;
    engine::vec2 last_dir_;
    int taps_ = 0;
    int drags_ = 0;
};

}  // namespace app
