#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

// One tile kind of a tile set: the sprite it shows and the kind named in the map editor.
struct Tile {
    int id = -1;
    std::string sprite;
    std::string kind;
};

// A rectangle of cells: position of its lowest corner and its size (z is always 0 / 1).
struct BoundsInt {
    vec3i position;
    vec3i size{0, 0, 1};
    int x_min() const { return position.x; }
    int y_min() const { return position.y; }
    int x_max() const { return position.x + size.x; }  // exclusive
    int y_max() const { return position.y + size.y; }  // exclusive
    bool contains(vec3i c) const { return c.x >= x_min() && c.x < x_max() && c.y >= y_min() && c.y < y_max(); }
};

// A grid of tiles in the world. Cell (0, 0) has its lower-left corner at the object's position;
// cells are one world unit unless cell_size says otherwise. Flags and tint are per cell.
class TileMap : public Component {
public:
    vec2 cell_size{1, 1};
    int order = 0;                // drawing order among world sprites
    color tint = color::white();  // of the whole map

    // A new tile set can change which cells hold a tile: it counts as a change of tiles.
    void set_tileset(std::vector<Tile> tiles);
    const std::vector<Tile>& tileset() const { return tileset_; }
    // Resizes to cover these bounds; the cells keep their tiles where they overlap.
    void resize(BoundsInt bounds);
    // Bounds of the cells that can hold tiles (the map's cell bounds).
    const BoundsInt& cell_bounds() const { return bounds_; }

    vec3i world_to_cell(vec3 p) const;
    vec3 cell_to_world(vec3i c) const;  // lower-left corner of the cell
    vec3 cell_center(vec3i c) const;

    // The tile of a cell, or nullptr for none (or outside the bounds).
    const Tile* get_tile(vec3i c) const;
    bool has_tile(vec3i c) const { return get_tile(c) != nullptr; }
    // Puts a tile (an id of the tile set; -1 removes) in a cell, growing the bounds if needed.
    void set_tile(vec3i c, int tile_id);
    void remove_tile(vec3i c) { set_tile(c, -1); }
    // The tiles of every cell in a block, row by row from the bottom, nullptr where empty.
    std::vector<const Tile*> get_block(const BoundsInt& block) const;

    color get_color(vec3i c) const;
    void set_color(vec3i c, color col);
    // Per-cell flags (the editor's lock on colour and transform); clearing lets the tint show.
    uint32_t get_flags(vec3i c) const;
    void set_flags(vec3i c, uint32_t flags);
    void clear_flags(vec3i c) { set_flags(c, 0); }

    TileMap() { ++changes_; }

    // Raised at every change of tiles, so that shapes and drawing caches can follow.
    uint64_t version() const { return version_; }
    // Ticks at every change of any map's tiles and as a map is made: while it stands, every map's
    // version is what it was.
    static uint64_t changes() { return changes_; }
    // Cells changed since the last call (the tile map shapes use it).
    std::vector<vec3i> take_changed_cells();

private:
    struct Cell {
        int tile = -1;
        color tint = color::white();
        uint32_t flags = 1;  // "lock colour" by default, as the editor saves cells
    };
    int index(vec3i c) const;
    void changed();
    Cell* cell(vec3i c);
    const Cell* cell(vec3i c) const;

    std::vector<Tile> tileset_;
    BoundsInt bounds_;
    std::vector<Cell> cells_;
    std::vector<vec3i> changed_;
    uint64_t version_ = 0;
    static inline uint64_t changes_ = 0;
};

}  // namespace engine
