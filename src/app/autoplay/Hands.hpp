#pragma once
#include <string>

#include "common/Enums.hpp"

namespace engine {
class Events;
}

namespace app {

class Finger;
struct Sight;

// What the bot did in a stage, for the record and the reports.
struct StageLog {
    int houses = 0, towers = 0, cuts = 0, traps = 0, flights = 0;
    int key_second = -1;  // the stage second at which the key was bought
};

// The farmer's hands: the finger on the buttons, paced as a player's, and the account of what he
// did, told to the run's events and kept in the stage's log.
class Hands {
public:
    Hands(Finger& finger, engine::Events& events) : finger_(finger), events_(events) {}

    Finger& finger() { return finger_; }
    // Taps a button when the finger is free; false when it had to wait.
    bool tap(const std::string& name, double now);
    // True once `a` is the main action; until then taps the row toward it.
    bool choose_action(const Sight& s, ActionEnum a, double now);
    // Tells the run's events what the farmer does (the demo's account reads them).
    void note(const std::string& what);
    StageLog& log() { return log_; }
    const StageLog& log() const { return log_; }
    engine::Events& events() { return events_; }

private:
    Finger& finger_;
    engine::Events& events_;
    double next_tap_ = 0;
    StageLog log_;
};

}  // namespace app
