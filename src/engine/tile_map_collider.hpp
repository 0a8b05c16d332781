#pragma once
#include <cstdint>
#include <vector>

#include "engine/collider.hpp"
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
    bool map_changed() const;

    TileMap* map_ = nullptr;
    BoundsInt built_bounds_;
    uint64_t built_version_ = 0;
    bool built_any_ = false;
    vec2 built_offset_;
    vec2 built_cell_size_;
    FixtureSetup built_;
    std::vector<b2Fixture*> cells_;  // by cell of built_bounds_, row by row from the bottom
};

}  // namespace engine
