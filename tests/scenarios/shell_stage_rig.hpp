#pragma once
// The front end around a stage, played through the headless game: a returning player in the lobby
// of a chapter of ten quiet stages (no wolves, no birds), so that a script can clear any stage in
// a few seconds with console gold, the key and a teleport to the goal. Script times follow
// stage_rig.hpp: `At(n)` is half-way between the first stage's clock ticks n and n + 1.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "stage_rig.hpp"

namespace shell_stage {

using stage_scenario::At;

// Into the stage from the lobby, as in stage_rig.hpp.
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
    stage_scenario::AssetFolder assets;
    std::string table = "STAGE,WolfCount,BirdCount,Dash,UltraWave\n";
    for (int s = 101; s <= 110; ++s) table += std::to_string(s) + "," + std::to_string(s == 101 ? r.wolves : 0) + ",0,0,0\n";
    assets.Write("resources/CSV/MapCsv.csv", table);
    if (r.maxPlaytime) {
        nlohmann::json t = stage_scenario::GameTemplates();
        t["stage"]["MAX_PLAYTIME"] = r.maxPlaytime;
        assets.Write("templates.json", t.dump());
    }
    assets.Use();
    std::vector<std::string> args = {"--settings", r.settings, "--seed", std::to_string(r.seed), "--seconds",
                                     std::to_string(r.seconds), "--set", "CASH=" + std::to_string(r.cash)};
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
