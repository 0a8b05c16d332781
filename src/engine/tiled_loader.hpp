#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math.hpp"
#include "engine/tile_map.hpp"

namespace engine {

// Maps made in the Tiled editor, read from its own XML format (.tmx, with .tsx tile sets external
// or embedded): orthogonal maps, tile layers in CSV (or plain XML) data, finite or infinite
// (chunks). One tile is one world unit. Tiled counts rows from the top; here row 0 of the file is
// the top row of the map, so a finite map's row r is cell y = height - 1 - r (infinite maps: y =
// -1 - r). Object positions follow the same rule: world y = height - pixel y / tile height.

struct TiledProperty {
    std::string name;
    std::string type;  // "string", "int", "float", "bool", ... as Tiled writes it
    std::string value;
};

struct TiledObject {
    int id = 0;
    std::string name;
    std::string type;  // Tiled's "type" or "class"
    vec2 position;     // Tiled's x, y in world units (the top-left corner of a rectangle)
    vec2 size;         // world units; zero for a point
    bool is_point = false;
    std::vector<TiledProperty> properties;
    // The value of a property, or `fallback` when the object has none of that name.
    std::string property(std::string_view name, std::string_view fallback = "") const;
};

struct TiledObjectGroup {
    std::string name;
    std::vector<TiledObject> objects;  // in the order of the file
    const TiledObject* find(std::string_view object_name) const;
};

struct TiledTileLayer {
    std::string name;
    BoundsInt bounds;        // the cells the layer covers
    std::vector<int> tiles;  // per cell of bounds, row by row from the bottom: an id of TiledMap::tiles, -1 empty
    int tile_at(vec3i cell) const;
};

struct TiledMap {
    std::string file;
    int width = 0, height = 0;            // in tiles (the declared size for an infinite map)
    int tile_width = 0, tile_height = 0;  // in pixels
    bool infinite = false;
    // Every tile of every tile set: index = Tiled's global tile number - 1. A tile's sprite is its
    // "sprite" property, else the stem of its own image file, else the tile set's image stem
    // followed by "_" and the tile's number in the set; its kind is its type (class).
    std::vector<Tile> tiles;
    std::vector<TiledTileLayer> layers;  // in the order of the file (groups flattened)
    std::vector<TiledObjectGroup> object_groups;

    const TiledTileLayer* layer(std::string_view name) const;
    const TiledObjectGroup* object_group(std::string_view name) const;
    // Gives a tile map the map's tile set and the tiles of a layer, replacing what it held.
    // Throws AssetError when there is no such layer.
    void fill(std::string_view layer_name, TileMap& map) const;
};

// Throws AssetError with the file, the line and what was expected for anything it cannot read.
TiledMap load_tiled_map(const std::filesystem::path& file);

}  // namespace engine
