#pragma once
// What every game test needs of the assets: a folder of files of its own in front of the game's
// (for the in-process world, or for headless runs through BARNGUARD_ASSETS), the game's own
// templates file to change, and the stage table's rows.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace test_support {

// A folder of asset files for one test, removed afterwards.
class TempAssets {
public:
    TempAssets() {
        static int counter = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("barn_assets_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        std::filesystem::create_directories(root_);
    }
    ~TempAssets() {
        if (used_for_runs_) ::unsetenv("BARNGUARD_ASSETS");
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempAssets(const TempAssets&) = delete;
    TempAssets& operator=(const TempAssets&) = delete;

    std::string root() const { return root_.string(); }
    void write(const std::string& relative, const std::string& text) const {
        auto p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // A silent 16-bit mono PCM clip of `seconds`.
    void write_wav(const std::string& relative, double seconds) const {
        const uint32_t rate = 8000, bytes = static_cast<uint32_t>(seconds * rate * 2);
        std::string w = "RIFF";
        auto u32 = [&](uint32_t v) { w.append(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { w.append(reinterpret_cast<const char*>(&v), 2); };
        u32(36 + bytes);
        w += "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
        w += "data";
        u32(bytes);
        w.append(bytes, '\0');
        write(relative, w);
    }
    // Copies a file of the game's own assets.
    void copy_game_asset(const std::string& relative) const {
        auto p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::copy_file(std::filesystem::path(BARN_ASSET_DIR) / relative, p,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Puts the folder in front of the game's for the headless runs that follow, until it is removed.
    void use_for_runs() {
        ::setenv("BARNGUARD_ASSETS", root_.c_str(), 1);
        used_for_runs_ = true;
    }

private:
    std::filesystem::path root_;
    bool used_for_runs_ = false;
};

// The game's own assets/templates.json, to change for a test.
inline nlohmann::json GameTemplates() {
    std::ifstream in(std::string(BARN_ASSET_DIR) + "/templates.json");
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str());
}

// The stage table (resources/CSV/MapCsv.csv), a row at a time.
inline const std::string kStageTableHead = "STAGE,WolfCount,BirdCount,Dash,UltraWave\n";
inline std::string StageRow(int stage, int wolves, int birds = 0) {
    return std::to_string(stage) + "," + std::to_string(wolves) + "," + std::to_string(birds) + ",0,0\n";
}

}  // namespace test_support
