#pragma once
#include <memory>
#include <string>

#include "app/EventLog.hpp"
#include "app/FocusPause.hpp"
#include "app/ScriptDriver.hpp"
#include "engine/world.hpp"

namespace app {

struct Options;
struct Recording;
class Recorder;
class ReplayDriver;

// One run of the game, window or headless: the world, its event log and the input script, set up
// from the command line, and what is written when the run ends.
class RunSession {
public:
    explicit RunSession(const Options& options);
    ~RunSession();

    engine::World& world() { return world_; }
    EventLog& events() { return events_; }
    ScriptDriver* script() { return script_.get(); }
    FocusPause& focus() { return focus_; }
    Recorder* recorder() { return recorder_.get(); }
    ReplayDriver* replay() { return replay_.get(); }

    // Sets the world up (setup_world) and, when asked, starts recording it before its first scene,
    // into `record_path` (empty: kept in memory only). A file asked for on the command line that
    // cannot be written stops the start (`must_write`); the window's own last-session file is only
    // missed, with a log line.
    void setup(const std::string& executable, bool record, const std::string& record_path, bool must_write = true);
    // Plays this recording back from the first frame on (before setup: it picks the advert service).
    void play(Recording recording);

    // Writes the --state file, ends the recording and flushes the events; reports script failures
    // on stderr. Returns 3 when a script command could not be carried out, else 0.
    int finish();

private:
    const Options& options_;
    engine::World world_;
    EventLog events_{world_};
    FocusPause focus_;
    std::unique_ptr<ScriptDriver> script_;
    std::unique_ptr<Recorder> recorder_;
    std::unique_ptr<ReplayDriver> replay_;
};

}  // namespace app
