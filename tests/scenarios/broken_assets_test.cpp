// A copy of the game's assets with one thing broken: the game must refuse to start with a message
// that names the file and the fault, and exit with status 1 — never crash, never play on silently.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Program.hpp"

namespace {

namespace fs = std::filesystem;

// Reads the bytes as they stand, with no line-end translation, so text cut or edited by a case
// otherwise matches the source file. The open is not checked: a file that cannot be opened comes
// back as an empty string.
std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the whole file, or creates it in a folder that must already exist. The temporary stream
// closes at the end of the statement, so the text is on disk before the game is run on it.
void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary | std::ios::trunc) << text; }

// The game's assets (the source tree's and the generated sounds) copied into a folder of their own,
// which a run then uses alone.
class AssetCopy {
public:
    AssetCopy() {
        static int counter = 0;
        // The process id keeps test processes running side by side apart, and the counter keeps
        // copies within one process apart.
        root_ =
            fs::temp_directory_path() / ("barn_broken_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        // The second folder is laid over the first: where both hold the same relative path, the
        // file from BARN_BUILD_ASSET_DIR stays. A folder that does not exist is skipped.
        for (const char* from : {BARN_ASSET_DIR, BARN_BUILD_ASSET_DIR})
            if (fs::is_directory(from))
                fs::copy(from, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    ~AssetCopy() {
        // With an error code, a failed removal is ignored rather than thrown; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    // Each object owns its folder; a second owner would delete it while the first still used it.
    AssetCopy(const AssetCopy&) = delete;
    AssetCopy& operator=(const AssetCopy&) = delete;
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

// What one run gave back: the program's return value and everything it wrote to stderr.
struct Outcome {
    int status;
    std::string message;
};

// Runs the game headless on these assets alone for a moment.
Outcome RunOn(const fs::path& assets) {
    ::setenv("BARNGUARD_ASSETS", assets.c_str(), 1);
    ::setenv("BARNGUARD_ASSETS_ONLY", "1", 1);
    // argv points into these strings, so args must stay alive and unchanged until the run returns.
    std::vector<std::string> args = {"barnguard", "--headless", "--settings", ":memory:", "--seconds", "0.5"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // Ends the array with a null as main's argv does; the count passed on leaves it out, 6
    // arguments for 7 entries.
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    // The game runs inside the test process, which is why the environment variables set above must
    // be cleared again before returning.
    int status = app::run_program(static_cast<int>(args.size()), argv.data());
    std::string message = testing::internal::GetCapturedStderr();
    ::unsetenv("BARNGUARD_ASSETS_ONLY");
    ::unsetenv("BARNGUARD_ASSETS");
    return {status, message};
}

// Changes values in the parsed tree and writes it back, so the file stays valid JSON and only its
// content is at fault.
void EditTemplates(const fs::path& root, const std::function<void(nlohmann::json&)>& edit) {
    nlohmann::json t = nlohmann::json::parse(Read(root / "templates.json"));
    edit(t);
    Write(root / "templates.json", t.dump(2));
}

// The control for the cases below: with nothing broken the same run ends with 0 and an empty
// stderr, so a refusal there comes from the breakage.
TEST(BrokenAssets, AWholeCopyOfTheAssetsPlays) {
    AssetCopy copy;
    Outcome o = RunOn(copy.root());
    EXPECT_EQ(o.status, 0) << o.message;
    EXPECT_EQ(o.message, "");
}

TEST(BrokenAssets, EachBrokenFileStopsStartUpNamingTheFileAndTheFault) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> breakIt;
        // Each part is searched for on its own, so their order in the message does not matter.
        std::vector<std::string> message;  // parts the message must hold
    } cases[] = {
        {"truncated map",
         [](const fs::path& r) {
             std::string map = Read(r / "maps/farm.tmx");
             Write(r / "maps/farm.tmx", map.substr(0, map.size() / 2));
         },
         {"farm.tmx:", "broken XML"}},
        {"missing tile set",
         [](const fs::path& r) { fs::remove(r / "maps/farm.tsx"); },
         {"farm.tmx:", "farm.tsx", "not found"}},
        {"stage table with a word for a number",
         [](const fs::path& r) {
             Write(r / "resources/CSV/MapCsv.csv",
                   "STAGE,WolfCount,BirdCount,Dash,UltraWave\n101,1,0,0,0\n102,two,0,0,0\n");
         },
         {"CSV/MapCsv line 3", "\"WolfCount\"", "whole number"}},
        {"stage table without its first stage",
         [](const fs::path& r) { Write(r / "resources/CSV/MapCsv.csv", "STAGE,WolfCount,BirdCount,Dash,UltraWave\n"); },
         {"CSV/MapCsv", "101"}},
        {"templates.json cut short",
         [](const fs::path& r) {
             std::string t = Read(r / "templates.json");
             Write(r / "templates.json", t.substr(0, t.size() - 40));
         },
         {"templates.json", "not valid JSON"}},
        {"templates.json with a word for the stage length",
         [](const fs::path& r) { EditTemplates(r, [](nlohmann::json& t) { t["stage"]["MAX_PLAYTIME"] = "long"; }); },
         {"templates.json", "stage.MAX_PLAYTIME", "whole number"}},
        {"templates.json without the houses",
         [](const fs::path& r) { EditTemplates(r, [](nlohmann::json& t) { t.erase("houses"); }); },
         {"templates.json", "houses"}},
        {"English texts that are no JSON",
         [](const fs::path& r) { Write(r / "raw/localizedText_en.txt", "{\"items\": [{\"key\": \"a\", \"value\": "); },
         {"localizedText_en.txt", "not valid JSON"}},
        {"missing wolf sound",
         [](const fs::path& r) { fs::remove(r / "resources/Audio/Wolf/wolf_trap.wav"); },
         {"Audio/Wolf", "wolf_trap"}},
        {"missing music",
         [](const fs::path& r) { fs::remove(r / "resources/Audio/Music/bgm.wav"); },
         {"Audio/Music/bgm"}},
        {"missing sprite",
         [](const fs::path& r) { fs::remove(r / "sprites/wolf_lv1.svg"); },
         {"sprite 'wolf_lv1'", "no file"}},
        {"sprite that is no picture",
         [](const fs::path& r) { Write(r / "sprites/logo.svg", "<svg"); },
         {"logo.svg", "not a picture"}},
        // A cut SVG still yields a picture of whatever shapes came before the cut.
        {"gear button cut short",
         [](const fs::path& r) {
             // Multiplied before dividing, as 2 / 3 alone would be 0: 900 bytes keep 600.
             std::string svg = Read(r / "sprites/button_settings.svg");
             Write(r / "sprites/button_settings.svg", svg.substr(0, svg.size() * 2 / 3));
         },
         {"button_settings.svg", "broken SVG"}},
        {"wolf sprite cut short",
         [](const fs::path& r) {
             std::string svg = Read(r / "sprites/wolf_lv1.svg");
             Write(r / "sprites/wolf_lv1.svg", svg.substr(0, svg.size() - 10));
         },
         {"wolf_lv1.svg", "broken SVG"}},
        {"no font at all",
         [](const fs::path& r) {
             // This font configuration lists no font folders. The variable holds for the whole
             // process, so the loop below unsets it after each run.
             Write(r / "no-fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
             ::setenv("FONTCONFIG_FILE", (r / "no-fonts.conf").c_str(), 1);
         },
         {"no font found"}},
        {"templates.json with a huge wolf pool",
         [](const fs::path& r) { EditTemplates(r, [](nlohmann::json& t) { t["stage"]["wolvesPlaced"] = 100000; }); },
         {"templates.json", "stage.wolvesPlaced", "from 0 to 100"}},
        {"templates.json with the longest stage length",
         [](const fs::path& r) {
             // The largest signed 32-bit value still fits an int, so it is the range limit that
             // has to refuse it.
             EditTemplates(r, [](nlohmann::json& t) { t["stage"]["MAX_PLAYTIME"] = 2147483647; });
         },
         {"templates.json", "stage.MAX_PLAYTIME", "from 1 to 1000000000"}},
        {"templates.json with a stage length beyond 64 bits",
         [](const fs::path& r) {
             // The largest unsigned 64-bit value would turn into -1 if converted to a signed
             // 64-bit number.
             EditTemplates(r, [](nlohmann::json& t) { t["stage"]["MAX_PLAYTIME"] = 18446744073709551615ull; });
         },
         {"templates.json", "stage.MAX_PLAYTIME", "from 1 to"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, removed at the end of the pass, so one breakage never reaches the
        // next case.
        AssetCopy copy;
        c.breakIt(copy.root());
        Outcome o = RunOn(copy.root());
        ::unsetenv("FONTCONFIG_FILE");
        EXPECT_EQ(o.status, 1) << o.message;
        EXPECT_NE(o.message.find("barnguard: broken game data: "), std::string::npos) << o.message;
        for (const auto& part : c.message) EXPECT_NE(o.message.find(part), std::string::npos) << o.message;
    }
}

}  // namespace
