#pragma once
// Stage scenarios through the headless game: a returning player taps into stage 101 from the lobby,
// then the script plays. Times in a script are stage seconds: `At(n)` is the real time half-way
// between the clock's ticks n and n + 1. Each run gets its own asset folder in front of the game's,
// holding the stage table (no wolves unless asked) and, when asked, changed stage values.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario.hpp"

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

class AssetFolder {
public:
    AssetFolder() {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("barn_stage_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(root_ / "resources" / "CSV");
    }
    ~AssetFolder() {
        ::unsetenv("BARNGUARD_ASSETS");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    AssetFolder(const AssetFolder&) = delete;
    AssetFolder& operator=(const AssetFolder&) = delete;

    void Write(const std::string& relative, const std::string& text) const {
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }
    void Use() const { ::setenv("BARNGUARD_ASSETS", root_.c_str(), 1); }

private:
    std::filesystem::path root_;
};

inline nlohmann::json GameTemplates() {
    std::ifstream in(std::string(BARN_ASSET_DIR) + "/templates.json");
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str());
}

// Plays `script` (stage-second times already turned into real ones with At) for `seconds` of real
// time from the start of the run.
inline scenario::Result Play(const std::string& script, double seconds, const Options& o = {}) {
    AssetFolder assets;
    assets.Write("resources/CSV/MapCsv.csv", "STAGE,WolfCount,BirdCount,Dash,UltraWave\n101," +
                                                 std::to_string(o.wolves) + "," + std::to_string(o.birds) +
                                                 ",0,0\n102,1,0,0,0\n");
    if (o.templates) {
        nlohmann::json t = GameTemplates();
        o.templates(t);
        assets.Write("templates.json", t.dump());
    }
    assets.Use();
    return scenario::run(o.lobby + script, {"--set", "IS_FIRST=1", "--set", std::string("Language=") + o.language,
                                            "--set", "CASH=" + std::to_string(o.cash), "--seed",
                                            std::to_string(o.seed), "--seconds", std::to_string(seconds)});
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
