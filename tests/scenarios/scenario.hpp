#pragma once
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace scenario {

// What one headless run of the real game left behind.
struct Result {
    int status = -1;
    nlohmann::json state;                // the --state object
    std::vector<nlohmann::json> events;  // the --events lines

    std::vector<nlohmann::json> of_kind(const std::string& kind) const;
    // Whether a log line contains this text.
    bool logged(const std::string& text) const;
    // The visibility of a widget by its path ending (e.g. "LobbyUI"), or false if absent.
    bool widget_visible(const std::string& path_end) const;
};

// Runs the game headless in this process with the given script text and extra arguments
// (by default an in-memory settings store and seed 1).
Result run(const std::string& script, std::vector<std::string> args = {});
// Runs the game headless with these arguments only (and --state, --events): for runs that bring
// their own seed and settings, as a replay does.
Result run_args(std::vector<std::string> args);

}  // namespace scenario
