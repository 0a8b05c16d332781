#pragma once
#include <cstdint>
#include <vector>

#include "engine/collider.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"

namespace engine {

// Shapes that follow the tiles of the TileMap on the same object: one box per cell that holds a
// tile. A tile removed from the map frees its cell's shape before the next query or step sees it.
// All the cells report as one collider, so sliding along a row of trees is one long contact.
class TileMapCollider : public Collider {
protected:
    void sync_fixtures(b2Body& body, const FixtureSetup& setup) override;
    void clear_fixtures(b2Body& body) override;
    bool follows_tile_map() const override { return true; }

private:
    friend class Physics;
    // Asked before every query: kept cheap.
    bool map_changed() const {
        if (!built_any_) return true;
        TileMap* map = own_map();
        return map != map_ || (map && map->version() != built_version_);
    }
    // The map on the same object. A component stays on its object for its whole life, so the
    // first one found is kept.
    TileMap* own_map() const {
        if (!own_map_) own_map_ = object().get_component<TileMap>();
        return own_map_;
    }

    // Ticks as any tile map collider's cells are cleared (its map counts as changed then).
    static inline uint64_t cleared_ = 0;

    mutable TileMap* own_map_ = nullptr;
    TileMap* map_ = nullptr;
    BoundsInt built_bounds_;
    uint64_t built_version_ = 0;
    bool built_any_ = false;
    vec2 built_offset_;
    vec2 built_cell_size_;
    FixtureSetup built_;
    std::vector<b2Fixture*> cells_;  // by cell of built_bounds_, row by row from the bottom
    uint64_t cells_revision_ = 0;    // counts the changes of cells_, so that answers can be kept
};

}  // namespace engine
