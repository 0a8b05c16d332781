/*
 * Plays the whole game inside the test process and turns the files it leaves into a Result. run()
 * writes the script to a temporary file and adds a settings store and seed unless the caller names
 * them; run_args() does neither. Both end in run_all(), which calls app::run_program, parses the
 * state and the event lines and deletes those files. Names from temp_file() join the process id
 * and a counter, so parallel test processes and repeated runs do not collide. The queries of
 * Result then work on the parsed JSON alone.
 */
#include "scenario.hpp"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/Program.hpp"

namespace scenario {
namespace {

std::string temp_file(const std::string& stem) {
    static std::atomic<int> counter{0};
    auto dir = std::filesystem::temp_directory_path() / "barnguard-scenarios";
    std::filesystem::create_directories(dir);
    return (dir / (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++))).string();
}

// Only a whole argument matches: "--seed=5" would not be seen, and the default seed would be added
// too.
bool has_arg(const std::vector<std::string>& args, const std::string& a) {
    for (auto& x : args)
        if (x == a) return true;
    return false;
}

}  // namespace

std::vector<nlohmann::json> Result::of_kind(const std::string& kind) const {
    // An event that did not parse as an object makes value() throw here, so a damaged line fails
    // the test instead of being passed over.
    std::vector<nlohmann::json> out;
    for (auto& e : events)
        if (e.value("kind", "") == kind) out.push_back(e);
    return out;
}

bool Result::logged(const std::string& text) const {
    for (auto& e : of_kind("log"))
        if (e.value("text", "").find(text) != std::string::npos) return true;
    return false;
}

bool Result::widget_visible(const std::string& path_end) const {
    if (!state.contains("widgets")) return false;
    for (auto& w : state["widgets"]) {
        std::string p = w.value("path", "");
        // The ending must start at a path step: "LobbyUI" fits "Canvas/LobbyUI" but not
        // "Canvas/OldLobbyUI". The first fit decides, even if a later one is visible.
        if (p.size() >= path_end.size() && p.compare(p.size() - path_end.size(), path_end.size(), path_end) == 0 &&
            (p.size() == path_end.size() || p[p.size() - path_end.size() - 1] == '/'))
            return w.value("visible", false);
    }
    return false;
}

namespace {

Result run_all(std::vector<std::string> all, const std::string& state_path, const std::string& events_path) {
    std::vector<char*> argv;
    // The pointers lead into the strings of all, so it must not change from here until the game
    // returns.
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    Result r;
    r.status = app::run_program(static_cast<int>(all.size()), argv.data());
    if (std::ifstream in(state_path); in) {
        std::stringstream s;
        s << in.rdbuf();
        // Damaged text gives a discarded value instead of an exception; a missing or empty file
        // leaves the state null.
        if (!s.str().empty()) r.state = nlohmann::json::parse(s.str(), nullptr, false);
    }
    if (std::ifstream in(events_path); in)
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) r.events.push_back(nlohmann::json::parse(line, nullptr, false));
    std::filesystem::remove(state_path);
    std::filesystem::remove(events_path);
    return r;
}

}  // namespace

Result run(const std::string& script, std::vector<std::string> args) {
    std::string script_path = temp_file("script"), state_path = temp_file("state"), events_path = temp_file("events");
    std::ofstream(script_path) << script;
    std::vector<std::string> all = {"barnguard", "--headless", "--script", script_path,
                                    "--state",   state_path,   "--events", events_path};
    if (!has_arg(args, "--settings")) all.insert(all.end(), {"--settings", ":memory:"});
    if (!has_arg(args, "--seed")) all.insert(all.end(), {"--seed", "1"});
    // The caller's arguments go last, behind the defaults and the script.
    all.insert(all.end(), args.begin(), args.end());
    Result r = run_all(std::move(all), state_path, events_path);
    std::filesystem::remove(script_path);
    return r;
}

Result run_args(std::vector<std::string> args) {
    std::string state_path = temp_file("state"), events_path = temp_file("events");
    std::vector<std::string> all = {"barnguard", "--headless", "--state", state_path, "--events", events_path};
    all.insert(all.end(), args.begin(), args.end());
    return run_all(std::move(all), state_path, events_path);
}

}  // namespace scenario
