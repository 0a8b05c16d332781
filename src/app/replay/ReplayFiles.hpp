#pragma once
#include <string>

namespace app {

class RunSession;

// Where a window run keeps its recordings: the data folder's "replays" folder, holding the last
// session ("last-session.replay", rewritten by every run) and the replays F9 saves, named after the
// date and the stage ("2026-12-25_01-47-03-stage-105.replay").
class ReplayFiles {
public:
    explicit ReplayFiles(RunSession& session);

    // The folder (made if missing; empty when it cannot be).
    std::string folder() const;
    std::string last_session_path() const;
    // Saves the session so far, which ends with the stage last played (a replay always starts at
    // the start of the game). Says where in the log, or why not.
    void save_stage_replay();

private:
    RunSession& session_;
    int stage_ = 0;  // the stage of the last "InGame" scene, 0 before one
};

}  // namespace app
