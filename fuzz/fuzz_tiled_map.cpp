// The Tiled map loader on any map file and tile set: either a map whose layers fit their bounds and
// whose tiles all belong to a tile set, or an AssetError naming the file. Never a crash or a hang.
// The input is the .tmx text, then optionally a line "%%tsx%%" and the text of "tiles.tsx" beside it.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/asset_error.hpp"
#include "engine/tile_map.hpp"
#include "engine/tiled_loader.hpp"

namespace {

constexpr std::string_view kSeparator = "\n%%tsx%%\n";

struct Folder {
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("barn_fuzz_tiled_map_" + std::to_string(::getpid()));
    Folder() { std::filesystem::create_directories(root); }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    void write(const std::string& name, std::string_view text) const {
        std::ofstream(root / name, std::ios::binary | std::ios::trunc)
            .write(text.data(), static_cast<std::streamsize>(text.size()));
    }
};

bool finite(engine::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

void check(const engine::TiledMap& map) {
    const int tiles = static_cast<int>(map.tiles.size());
    for (auto& layer : map.layers) {
        if (layer.bounds.size.x < 0 || layer.bounds.size.y < 0) __builtin_trap();
        if (layer.tiles.size() != static_cast<size_t>(layer.bounds.size.x) * static_cast<size_t>(layer.bounds.size.y))
            __builtin_trap();
        for (int id : layer.tiles)
            if (id < -1 || id >= tiles) __builtin_trap();
        engine::TileMap tile_map;
        map.fill(layer.name, tile_map);
    }
    for (auto& group : map.object_groups)
        for (auto& o : group.objects)
            if (!finite(o.position) || !finite(o.size)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Folder folder;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t cut = input.find(kSeparator);
    folder.write("map.tmx", input.substr(0, cut));
    std::error_code ec;
    if (cut == std::string_view::npos) std::filesystem::remove(folder.root / "tiles.tsx", ec);
    else folder.write("tiles.tsx", input.substr(cut + kSeparator.size()));
    try {
        check(engine::load_tiled_map(folder.root / "map.tmx"));
    } catch (const engine::AssetError& e) {
        if (std::string(e.what()).find(folder.root.string()) == std::string::npos) __builtin_trap();
    }
    return 0;
}
