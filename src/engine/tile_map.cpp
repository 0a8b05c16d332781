/*
 * Keeps a grid of cells in one row-major array and converts between cells and world positions
 * relative to the owning object. Cell lookups go through index(), so outside the bounds reads give
 * null, white or zero, and colour and flag writes do nothing, while set_tile() grows the bounds to
 * fit. Tile, colour, tileset and size changes raise the counters; changed tiles are also listed
 * until taken.
 */
#include "engine/tile_map.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/scene_object.hpp"

namespace engine {

int TileMap::index(vec3i c) const {
    if (!bounds_.contains(c)) return -1;
    // With bounds starting at x -2 and y 1 and four cells wide, cell (0, 2) is at (2 - 1) * 4 + (0
    // + 2) = 6.
    return (c.y - bounds_.y_min()) * bounds_.size.x + (c.x - bounds_.x_min());
}

TileMap::Cell* TileMap::cell(vec3i c) {
    int i = index(c);
    return i < 0 ? nullptr : &cells_[i];
}

const TileMap::Cell* TileMap::cell(vec3i c) const {
    int i = index(c);
    return i < 0 ? nullptr : &cells_[i];
}

void TileMap::resize(BoundsInt b) {
    b.size.x = std::max(0, b.size.x);
    b.size.y = std::max(0, b.size.y);
    std::vector<Cell> next(static_cast<size_t>(b.size.x) * b.size.y);
    // cell() still reads the old grid here, as bounds_ and cells_ are replaced only after the
    // copy. Cells outside the new bounds are dropped.
    for (int y = b.y_min(); y < b.y_max(); ++y)
        for (int x = b.x_min(); x < b.x_max(); ++x)
            if (const Cell* old = cell({x, y, 0})) next[(y - b.y_min()) * b.size.x + (x - b.x_min())] = *old;
    bounds_ = b;
    bounds_.size.z = 1;
    cells_ = std::move(next);
    changed();
}

vec3i TileMap::world_to_cell(vec3 p) const {
    vec3 o = object().position();
    // A plain cast would round toward zero: half a cell left of the origin must give cell -1, not
    // 0.
    return {static_cast<int>(std::floor((p.x - o.x) / cell_size.x)),
            static_cast<int>(std::floor((p.y - o.y) / cell_size.y)), 0};
}

vec3 TileMap::cell_to_world(vec3i c) const {
    vec3 o = object().position();
    return {o.x + c.x * cell_size.x, o.y + c.y * cell_size.y, o.z};
}

vec3 TileMap::cell_center(vec3i c) const { return cell_to_world(c) + vec3{cell_size.x / 2, cell_size.y / 2, 0}; }

const Tile* TileMap::get_tile(vec3i c) const {
    const Cell* k = cell(c);
    if (!k || k->tile < 0 || k->tile >= static_cast<int>(tileset_.size())) return nullptr;
    // The pointer is into tileset_, so it is good only until set_tileset() replaces the tiles.
    return &tileset_[k->tile];
}

void TileMap::set_tile(vec3i c, int tile_id) {
    if (!bounds_.contains(c)) {
        if (tile_id < 0) return;
        BoundsInt b = bounds_;
        int x0 = std::min(b.x_min(), c.x), y0 = std::min(b.y_min(), c.y);
        int x1 = std::max(b.x_max(), c.x + 1), y1 = std::max(b.y_max(), c.y + 1);
        // An empty map starts at the new cell alone, instead of stretching from the corner of its
        // empty bounds.
        if (b.size.x == 0 || b.size.y == 0) x0 = c.x, y0 = c.y, x1 = c.x + 1, y1 = c.y + 1;
        resize({{x0, y0, 0}, {x1 - x0, y1 - y0, 1}});
    }
    Cell* k = cell(c);
    if (k->tile == tile_id) return;
    k->tile = tile_id;
    changed_.push_back(c);
    changed();
}

std::vector<const Tile*> TileMap::get_block(const BoundsInt& block) const {
    std::vector<const Tile*> out;
    for (int y = block.y_min(); y < block.y_max(); ++y)
        for (int x = block.x_min(); x < block.x_max(); ++x) out.push_back(get_tile({x, y, 0}));
    return out;
}

color TileMap::get_color(vec3i c) const {
    const Cell* k = cell(c);
    return k ? k->tint : color::white();
}

void TileMap::set_color(vec3i c, color col) {
    // As in the editor, a cell whose colour is locked keeps its colour.
    Cell* k = cell(c);
    if (!k || (k->flags & 1u)) return;
    k->tint = col;
    changed();
}

uint32_t TileMap::get_flags(vec3i c) const {
    const Cell* k = cell(c);
    return k ? k->flags : 0;
}

void TileMap::set_flags(vec3i c, uint32_t flags) {
    if (Cell* k = cell(c)) k->flags = flags;
}

void TileMap::set_tileset(std::vector<Tile> tiles) {
    tileset_ = std::move(tiles);
    changed();
}

void TileMap::changed() {
    ++version_;
    ++changes_;
}

// Taking the list empties it; a cell changed twice since the last call appears twice.
std::vector<vec3i> TileMap::take_changed_cells() { return std::exchange(changed_, {}); }

}  // namespace engine
