#pragma once
// The real game played headless by a script, around a stage. Two kinds of run: stage scenarios
// (namespace stage_scenario) and the front end around quiet stages (namespace shell_stage).
//
// Stage scenarios: a returning player taps into stage 101 from the lobby,
// then the script plays. Times in a script are stage seconds: `At(n)` is the real time half-way
// between the clock's ticks n and n + 1. Each run gets its own asset folder in front of the game's,
// holding the stage table (no wolves unless asked) and, when asked, changed stage values.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario.hpp"
#include "support/game_assets.hpp"

namespace stage_scenario {

// The stage's scene starts 4.35 real seconds into a run that taps into it at once from the lobby,
// and its clock ticks every second from then on.
inline constexpr double kStageStart = 4.35;

inline std::string At(double stageSecond) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", kStageStart + stageSecond + 0.5);
    return buf;
}

struct Options {
    int wolves = 0;
    int birds = 0;
    const char* language = "KOREAN";
    int cash = 0;
    int seed = 1;
    // Changes to assets/templates.json for this run (a house's reward, the stage length, ...).
    std::function<void(nlohmann::json&)> templates;
    // The lobby's script before the stage; by default straight into the stage.
    std::string lobby = "3.2 tap OpenAdverPage\n3.3 tap StartGame\n";
};

using test_support::GameTemplates;

// Plays `script` (stage-second times already turned into real ones with At) for `seconds` of real
// time from the start of the run.
inline scenario::Result Play(const std::string& script, double seconds, const Options& o = {}) {
    test_support::TempAssets assets;
    assets.write("resources/CSV/MapCsv.csv", test_support::kStageTableHead +
                                                 test_support::StageRow(101, o.wolves, o.birds) +
                                                 test_support::StageRow(102, 1));
    if (o.templates) {
        nlohmann::json t = GameTemplates();
        o.templates(t);
        assets.write("templates.json", t.dump());
    }
    assets.use_for_runs();
    return scenario::run(o.lobby + script, {"--set", "IS_FIRST=1", "--set", std::string("Language=") + o.language,
                                            "--set", "CASH=" + std::to_string(o.cash), "--seed", std::to_string(o.seed),
                                            "--seconds", std::to_string(seconds)});
}

inline double End(double stageSecond) { return kStageStart + stageSecond + 0.75; }

inline std::vector<std::string> AlarmTexts(const scenario::Result& r) {
    std::vector<std::string> out;
    for (auto& e : r.of_kind("alarm")) out.push_back(e.value("text", ""));
    return out;
}

inline int Sounds(const scenario::Result& r, const std::string& clip) {
    int n = 0;
    for (auto& e : r.of_kind("sound")) n += e.value("clip", "") == clip;
    return n;
}

}  // namespace stage_scenario

// The front end around a stage: a returning player in the lobby of a chapter of ten quiet stages
// (no wolves, no birds), so that a script can clear any stage in a few seconds with console gold,
// the key and a teleport to the goal. Script times are those of the stage scenarios: `At(n)` is
// half-way between the first stage's clock ticks n and n + 1.
namespace shell_stage {

using stage_scenario::At;

// Into the stage from the lobby, as a stage scenario goes.
inline const std::string kLobby = "3.2 tap OpenAdverPage\n3.3 tap StartGame\n";

// The key bought with 9500 console gold and the farmer at the door at stage second 1.9: the stage
// is cleared two seconds later with 500 gold left, which pays 5 cash.
inline std::string QuickClear(double from = 1) {
    return At(from) + " console gold 9500\n" + At(from + 0.2) + " tap BuyFinalKey\n" + At(from + 0.4) +
           " console teleport goal\n";
}

struct Run {
    std::string script;  // the whole script, lobby included
    double seconds = 0;
    int stage = 0;  // the stored "STAGE"; 0 leaves it unset
    int cash = 0;
    std::string settings = ":memory:";
    std::string language = "KOREAN";
    bool returning = true;  // "IS_FIRST" and "Language" stored
    int maxPlaytime = 0;    // the stage length; 0 keeps the game's own
    int seed = 1;
    int wolves = 0;  // the wolves of stage 101
};

inline scenario::Result Play(const Run& r) {
    test_support::TempAssets assets;
    std::string table = test_support::kStageTableHead;
    for (int s = 101; s <= 110; ++s) table += test_support::StageRow(s, s == 101 ? r.wolves : 0);
    assets.write("resources/CSV/MapCsv.csv", table);
    if (r.maxPlaytime) {
        nlohmann::json t = test_support::GameTemplates();
        t["stage"]["MAX_PLAYTIME"] = r.maxPlaytime;
        assets.write("templates.json", t.dump());
    }
    assets.use_for_runs();
    std::vector<std::string> args = {"--settings", r.settings,
                                     "--seed",     std::to_string(r.seed),
                                     "--seconds",  std::to_string(r.seconds),
                                     "--set",      "CASH=" + std::to_string(r.cash)};
    if (r.returning) args.insert(args.end(), {"--set", "IS_FIRST=1", "--set", "Language=" + r.language});
    if (r.stage) args.insert(args.end(), {"--set", "STAGE=" + std::to_string(r.stage)});
    return scenario::run(r.script, args);
}

inline std::vector<std::string> SceneNames(const scenario::Result& r) {
    std::vector<std::string> out;
    for (auto& e : r.of_kind("scene")) out.push_back(e.value("name", ""));
    return out;
}

// The real times at which the scenes were entered, in order.
inline std::vector<std::pair<std::string, double>> SceneTimes(const scenario::Result& r) {
    std::vector<std::pair<std::string, double>> out;
    for (auto& e : r.of_kind("scene")) out.emplace_back(e.value("name", ""), e.value("t", 0.0));
    return out;
}

inline std::vector<int> CashValues(const scenario::Result& r) {
    std::vector<int> out;
    for (auto& e : r.of_kind("cash")) out.push_back(e.value("value", 0));
    return out;
}

// A settings file of its own, removed afterwards.
struct SettingsFile {
    std::string path;
    SettingsFile() {
        static int counter = 0;
        path = (std::filesystem::temp_directory_path() /
                ("barn_shell_stage_" + std::to_string(::getpid()) + "_" + std::to_string(++counter) + ".db"))
                   .string();
    }
    ~SettingsFile() {
        for (const char* end : {"", "-wal", "-shm"}) std::filesystem::remove(path + end);
    }
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;
};

}  // namespace shell_stage
