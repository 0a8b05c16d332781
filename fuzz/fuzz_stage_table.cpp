// The stage table as the game reads it at start-up: any text either becomes a table that holds the
// first stage, or stops start-up with a message naming the table. Never a crash or a hang.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/asset_error.hpp"
#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "shell/CSVReader.hpp"
#include "shell/MainController.hpp"

namespace {

// A world whose only asset folder holds the table under test, and a front end that is never
// started (its object stays hidden), so that only the table reading runs.
struct Harness {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("barn_fuzz_stage_table_" + std::to_string(::getpid()));
    engine::World world;
    MainController* ctr = nullptr;

    Harness() {
        std::filesystem::create_directories(root / "resources" / "CSV");
        world.set_resources(std::make_unique<engine::Resources>(std::vector<std::string>{root.string()}));
        engine::SceneObject& ui = world.create_object("MainUI");
        ui.set_active(false);
        ctr = &ui.add_component<MainController>();
    }
    ~Harness() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void write(const std::string& text) const {
        std::ofstream(root / "resources" / "CSV" / "MapCsv.csv", std::ios::binary | std::ios::trunc) << text;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness h;
    std::string text(reinterpret_cast<const char*>(data), size);

    // The one-pass splitters split where the table's regular expressions match (the regex engine is
    // only asked about short texts: it is slow on long ones).
    const std::vector<std::string> fileLines = CSVReader::SplitLines(text);
    if (size <= 512 && fileLines != CSVReader::Split(text, CSVReader::LINE_SPLIT_RE)) __builtin_trap();
    for (const std::string& line : fileLines)
        if (line.size() <= 64 && CSVReader::SplitFields(line) != CSVReader::Split(line, CSVReader::SPLIT_RE))
            __builtin_trap();

    std::vector<int> lines;
    auto rows = CSVReader::Parse(text, &lines);
    if (rows.size() != lines.size()) __builtin_trap();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] < 2 || (i > 0 && lines[i] <= lines[i - 1])) __builtin_trap();

    h.write(text);
    h.ctr->MapCSVInfos.clear();
    try {
        h.ctr->ParsingCSV();
        if (!h.ctr->MapCSVInfos.count(101) || h.ctr->MapCSVInfos.size() > rows.size()) __builtin_trap();
    } catch (const engine::AssetError& e) {
        if (std::string(e.what()).find("CSV/MapCsv") == std::string::npos) __builtin_trap();
    }
    return 0;
}
