/*
 * Keeps one box fixture on a Box2D body for each cell of the tile map that holds a tile. A sync
 * first compares the map with what was last built. If the frame (bounds, cell size, offset) is the
 * same, single fixtures are added, dropped or adjusted; if not, all are cleared and built anew.
 * Both paths share cells_, which is indexed in the order of the cell loop.
 */
#include "engine/tile_map_collider.hpp"

#include <box2d/box2d.h>

#include "engine/scene_object.hpp"

namespace engine {

void TileMapCollider::sync_fixtures(b2Body& body, const FixtureSetup& s) {
    TileMap* map = own_map();
    // Synced every step: with the same tiles, frame and fixture setup there is nothing to redo.
    if (built_any_ && map == map_ &&
        (!map || (map->version() == built_version_ && map->cell_size == built_cell_size_ && offset == built_offset_ &&
                  s == built_)))
        return;
    bool same_frame = built_any_ && map == map_ && map && map->cell_bounds().position == built_bounds_.position &&
                      map->cell_bounds().size == built_bounds_.size && map->cell_size == built_cell_size_ &&
                      offset == built_offset_;
    // Runs while cells_ still matches the old bounds: reassigning it first would lose the pointers
    // and leave the old boxes on the body. It also resets built_any_, so that flag is set
    // afterwards.
    if (!same_frame) clear_fixtures(body);
    map_ = map;
    built_any_ = true;
    if (!map) return;
    if (!same_frame) {
        built_bounds_ = map->cell_bounds();
        built_cell_size_ = map->cell_size;
        built_offset_ = offset;
        cells_.assign(static_cast<size_t>(built_bounds_.size.x) * built_bounds_.size.y, nullptr);
    }
    built_version_ = map->version();

    // The body sits at the map's object, so a cell's box is placed relative to it.
    vec2 half{map->cell_size.x / 2, map->cell_size.y / 2};
    bool setup_changed = !(s == built_);
    size_t i = 0;
    for (int y = built_bounds_.y_min(); y < built_bounds_.y_max(); ++y) {
        for (int x = built_bounds_.x_min(); x < built_bounds_.x_max(); ++x, ++i) {
            bool want = map->has_tile({x, y, 0});
            b2Fixture*& f = cells_[i];
            if (want && !f) {
                b2PolygonShape shape;
                // With no offset and unit cells, cell x = 3 gets its centre at 3.5 and spans 3 to
                // 4.
                b2Vec2 c(offset.x + x * map->cell_size.x + half.x, offset.y + y * map->cell_size.y + half.y);
                shape.SetAsBox(half.x, half.y, c, 0);
                f = make_fixture(body, &shape, s, this);
            } else if (!want && f) {
                body.DestroyFixture(f);
                f = nullptr;
            } else if (f && setup_changed) {
                apply_setup(*f, s);
            }
        }
    }
    built_ = s;
    ++cells_revision_;
}

void TileMapCollider::clear_fixtures(b2Body& body) {
    for (b2Fixture*& f : cells_) {
        if (f) body.DestroyFixture(f);
        f = nullptr;
    }
    cells_.clear();
    built_any_ = false;
    ++cells_revision_;
    ++cleared_;
}

}  // namespace engine
