/*
 * Chooses where recordings are stored and what they are called. A listener on the session's events
 * keeps stage_ up to date, and save_stage_replay uses it to name the file that the session's
 * recorder writes.
 */
#include "app/replay/ReplayFiles.hpp"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/RunSession.hpp"
#include "app/replay/Recorder.hpp"
#include "engine/settings_store.hpp"

namespace app {

ReplayFiles::ReplayFiles(RunSession& session) : session_(session) {
    session_.events().add_listener([this](const nlohmann::json& e) {
        // STAGE is read as the scene event arrives, so a later change to the setting does not
        // alter the name. The listener captures this, so the object must stay in place while the
        // session emits events.
        if (e.value("kind", "") == "scene" && e.value("name", "") == "InGame")
            stage_ = session_.world().settings().get_int("STAGE");
    });
}

std::string ReplayFiles::folder() const {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::path(engine::SettingsStore::default_path()).parent_path() / "replays";
    std::filesystem::create_directories(dir, ec);
    // A folder that already exists is not an error, so only a real failure gives the empty string
    // callers test for.
    return ec ? "" : dir.string();
}

std::string ReplayFiles::last_session_path() const {
    std::string dir = folder();
    return dir.empty() ? "" : dir + "/last-session.replay";
}

// Said on stderr, not in the game's log: a replay of this session does not save files, and its
// events stay the same as the session's.
void ReplayFiles::save_stage_replay() {
    Recorder* recorder = session_.recorder();
    std::string dir = folder();
    if (!recorder || dir.empty()) {
        std::fprintf(stderr, "barnguard: there is no folder to save the replay in\n");
        return;
    }
    std::time_t now = std::time(nullptr);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d_%H-%M-%S", std::localtime(&now));
    // Stage 0 means no InGame scene has been seen yet, which gives the "-lobby" name.
    std::string name = std::string(date) + (stage_ ? "-stage-" + std::to_string(stage_) : "-lobby") + ".replay";
    std::string error;
    if (recorder->save(dir + "/" + name, error))
        std::fprintf(stderr, "barnguard: replay saved: %s/%s\n", dir.c_str(), name.c_str());
    else std::fprintf(stderr, "barnguard: %s\n", error.c_str());
}

}  // namespace app
