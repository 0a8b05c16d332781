#pragma once
#include <memory>

#include "app/EventLog.hpp"
#include "app/FocusPause.hpp"
#include "app/ScriptDriver.hpp"
#include "engine/world.hpp"

namespace app {

struct Options;

// One run of the game, window or headless: the world, its event log and the input script, set up
// from the command line, and what is written when the run ends.
class RunSession {
public:
    explicit RunSession(const Options& options);

    engine::World& world() { return world_; }
    EventLog& events() { return events_; }
    ScriptDriver* script() { return script_.get(); }
    FocusPause& focus() { return focus_; }

    // Writes the --state file and flushes the events; reports script failures on stderr.
    // Returns 3 when a script command could not be carried out, else 0.
    int finish();

private:
    const Options& options_;
    engine::World world_;
    EventLog events_{world_};
    FocusPause focus_;
    std::unique_ptr<ScriptDriver> script_;
};

}  // namespace app
