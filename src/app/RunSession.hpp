#pragma once
#include <memory>
#include <string>

#include "app/AssetCheck.hpp"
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
    // Before setup: the start-up check of the game's files goes on beside the rest of the start-up
    // (the window opening), and the recording's file is written only once the check has passed.
    void check_assets_beside() { assets_beside_ = true; }
    // Waits for that check, throwing engine::AssetError on a fault, then writes the recording's
    // file. Called before the first frame is shown; nothing to do when the check was whole in setup.
    void confirm_assets();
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
    std::unique_ptr<AssetCheck> check_;
    bool assets_beside_ = false;
    std::string record_path_;
    bool must_write_ = true;

    void write_recording();
};

}  // namespace app
