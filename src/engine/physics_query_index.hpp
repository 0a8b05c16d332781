#pragma once
// The query index of the physics world: the shapes of circles and boxes, one Box2D tree per
// layer, and the tile maps' cells as grids walked by position, so that a query looks only at the
// layers on its mask (engine internal, for the physics' own files).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include <box2d/box2d.h>

#include "engine/collider.hpp"
#include "engine/layers.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/physics_bodies.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map_collider.hpp"

namespace engine {

namespace physics_detail {

// Whether a query on this mask sees the collider's shapes now.
inline bool passes(const Collider* c, uint32_t mask, bool hit_triggers) {
    if (!c || !c->enabled) return false;
    const SceneObject& o = c->object();
    if (!o.active()) return false;
    if (!((mask >> clamp_layer(o.layer())) & 1u)) return false;
    return hit_triggers || !c->is_trigger;
}

// Adapters from Box2D's callbacks to the visitors of the queries below.
template <class Visit>
struct WorldBoxQuery : b2QueryCallback {
    Visit& visit;
    uint32_t mask;
    bool triggers;
    WorldBoxQuery(Visit& v, uint32_t m, bool t) : visit(v), mask(m), triggers(t) {}
    bool ReportFixture(b2Fixture* f) override {
        Collider* c = owner_of(f);
        return !passes(c, mask, triggers) || visit(*c, *f);
    }
};

template <class Visit>
struct TreeBoxQuery {
    const b2DynamicTree& tree;
    Visit& visit;
    uint32_t mask;
    bool triggers;
    bool stopped = false;
    bool QueryCallback(int32 proxy) {
        auto* f = static_cast<b2Fixture*>(tree.GetUserData(proxy));
        Collider* c = owner_of(f);
        if (!passes(c, mask, triggers)) return true;
        stopped = !visit(*c, *f);
        return !stopped;
    }
};

// Box2D's ray rules: a visitor answers the fraction to clip the ray at (the hit's, or the input's
// when it missed); 0 ends the query; a negative answer leaves the ray as it is.
template <class Visit>
struct WorldRayQuery : b2RayCastCallback {
    Visit& visit;
    uint32_t mask;
    bool triggers;
    float clip;
    WorldRayQuery(Visit& v, uint32_t m, bool t, float c) : visit(v), mask(m), triggers(t), clip(c) {}
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        Collider* c = owner_of(f);
        if (!passes(c, mask, triggers)) return -1;
        return visit.hit(*c, *f, point, normal, fraction);
    }
};

template <class Visit>
struct TreeRayQuery {
    const b2DynamicTree& tree;
    Visit& visit;
    uint32_t mask;
    bool triggers;
    float clip;  // carried from tree to tree
    bool stopped = false;
    float RayCastCallback(const b2RayCastInput& in, int32 proxy) {
        auto* f = static_cast<b2Fixture*>(tree.GetUserData(proxy));
        Collider* c = owner_of(f);
        if (!passes(c, mask, triggers)) return -1;
        float v = visit.cast(*c, *f, in);
        if (v == 0) stopped = true;
        if (v > 0) clip = v;
        return v;
    }
};

// True when the fixture is an upright box whose core overlaps the upright box `core` over some
// area: then Box2D's overlap test, which allows for both shapes' skins, says so too, and the
// navigation's scan of the tiles skips its costly general case.
inline bool boxes_overlap(const b2AABB& core, const b2Fixture& f) {
    if (f.GetType() != b2Shape::e_polygon) return false;
    const auto& poly = *static_cast<const b2PolygonShape*>(f.GetShape());
    const b2Transform& xf = f.GetBody()->GetTransform();
    if (poly.m_count != 4 || xf.q.s != 0 || xf.q.c != 1) return false;
    b2Vec2 lo = poly.m_vertices[0], hi = poly.m_vertices[0];
    for (int i = 0; i < 4; ++i) {
        const b2Vec2 n = poly.m_normals[i];
        if (n.x != 0 && n.y != 0) return false;  // a turned edge
        lo = b2Min(lo, poly.m_vertices[i]);
        hi = b2Max(hi, poly.m_vertices[i]);
    }
    lo += xf.p;
    hi += xf.p;
    return core.lowerBound.x < hi.x && lo.x < core.upperBound.x && core.lowerBound.y < hi.y && lo.y < core.upperBound.y;
}

// A tile map collider's cells seen from its body: a grid of boxes, one world box per cell. The
// queries walk it instead of Box2D's tree. Their ranges reach a little past the box or ray (Box2D's
// polygons carry a skin of 0.01 units, and rounding differs), so that no cell Box2D could report
// is left out; Box2D's exact tests on each cell then decide, as they would for Box2D's own query.
constexpr float kPointBox = 0.001f;   // half the box a point query asks Box2D about
constexpr float kSkinReach = 0.025f;  // world units: two skins of 0.01 and room for rounding
constexpr float kCellSlack = 0.02f;   // cell units, against rounding

inline int floor_int(float v) {
    v = std::clamp(v, -1e8f, 1e8f);
    int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v);
}

// A cell index: values come clipped to a grid, well inside what an int holds.
inline int floor_cell(float v) {
    int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v);
}

// A tile cell as b2PolygonShape::SetAsBox makes it on a body that is not turned: its edges'
// normals are (0, -1), (1, 0), (0, 1) and (-1, 0) in that order, and its corners are
// (left, bottom), (right, bottom), (right, top), (left, top) relative to the body.
struct PlainBox {
    float left, right, bottom, top;
};
inline constexpr float kBoxNormals[4][2] = {{0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}};

// Values this small leave every difference and product below finite, so a product with a zero
// is a zero (a NaN fails too).
inline bool modest(float v) { return v >= -1e30f && v <= 1e30f; }
inline bool modest(b2Vec2 v) { return modest(v.x) && modest(v.y); }
inline bool bits_equal(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
inline bool bits_equal(const b2Transform& a, const b2Transform& b) {
    return bits_equal(a.p.x, b.p.x) && bits_equal(a.p.y, b.p.y) && bits_equal(a.q.s, b.q.s) && bits_equal(a.q.c, b.q.c);
}

// The fixture's shape as a PlainBox, when it is one whose corners are modest.
inline bool plain_box(const b2Fixture& f, PlainBox& box) {
    if (f.GetType() != b2Shape::e_polygon) return false;
    const auto& s = *static_cast<const b2PolygonShape*>(f.GetShape());
    if (s.m_count != 4) return false;
    for (int i = 0; i < 4; ++i)
        if (!bits_equal(s.m_normals[i].x, kBoxNormals[i][0]) || !bits_equal(s.m_normals[i].y, kBoxNormals[i][1]) ||
            !modest(s.m_vertices[i]))
            return false;
    box = {s.m_vertices[3].x, s.m_vertices[1].x, s.m_vertices[0].y, s.m_vertices[2].y};
    return true;
}

// The cells of a tile map as plain boxes, in the order of its cells (nullptr where a cell is
// empty or not a plain box), as of the cells' revision `revision` on `body`.
struct CellBoxes {
    std::vector<PlainBox> boxes;
    std::vector<const PlainBox*> of_cell;
    b2Fixture* const* cells = nullptr;
    const b2Body* body = nullptr;
    uint64_t revision = 0;
    bool made = false;
};

struct GridView {
    Collider* collider = nullptr;
    const std::vector<b2Fixture*>* all = nullptr;               // every cell, for a grid that cannot be walked
    bool walkable = true;                                       // cells of a size: walked by position
    b2Fixture* const* cells = nullptr;                          // row by row from the bottom
    int x_min = 0, y_min = 0, x_max = 0, y_max = 0, width = 0;  // max exclusive
    vec2 offset, per_unit;                                      // local position to cell units: (p - offset) * per_unit
    b2Transform xf;
    bool turned = false;
    const b2Body* body = nullptr;  // the body every cell's fixture is on
    CellBoxes* boxes = nullptr;    // the cells' plain boxes, made when a fan first needs them
    // Changes (to a value no view had before) whenever the body, its place or whether the map is
    // in the queries changes: with the collider's cells revision, which counts every change of
    // its cells and their frame, answers may be kept while both stay.
    uint64_t generation = 0;

    vec2 units(b2Vec2 world) const {
        b2Vec2 local = turned ? b2MulT(xf, world) : world - xf.p;
        return {(local.x - offset.x) * per_unit.x, (local.y - offset.y) * per_unit.y};
    }
    void columns(float lo, float hi, int& x0, int& x1) const {
        x0 = std::max(x_min, floor_int(lo));
        x1 = std::min(x_max - 1, floor_int(hi));
    }
    void rows(float lo, float hi, int& y0, int& y1) const {
        y0 = std::max(y_min, floor_int(lo));
        y1 = std::min(y_max - 1, floor_int(hi));
    }
    // Column x from row 0 on: column(x)[y * width] is cell (x, y).
    b2Fixture* const* column(int x) const { return origin + x; }
    b2Fixture* const* origin = nullptr;  // cells shifted so that origin[y * width + x] is cell (x, y)
    // Maps laid over the same cells (a farm's layers) are walked together.
    bool same_cells(const GridView& o) const {
        return walkable && o.walkable && x_min == o.x_min && y_min == o.y_min && x_max == o.x_max && y_max == o.y_max &&
               offset == o.offset && per_unit == o.per_unit && xf.p.x == o.xf.p.x && xf.p.y == o.xf.p.y &&
               xf.q.s == o.xf.q.s && xf.q.c == o.xf.q.c;
    }
};

// A tile map collider, the record of its object (which lives as long as the collider does) and
// the view of its cells as of the last index refresh.
struct TileEntry {
    TileMapCollider* collider;
    BodyRecord* record;
    GridView view;
    bool in_queries = false;  // the body is enabled and has cells
    CellBoxes boxes{};
    // What shapes_revision saw of this map last: its layer, and its view, cells and fields then.
    int seen_layer = -1;
    std::array<uint64_t, 3> seen{};
};

// What a query asks of a collider's fields (passes above), packed to see whether any changed.
inline int query_flags(const Collider& c) {
    return int(c.enabled) | int(c.is_trigger) << 1 | int(c.object().active()) << 2 |
           clamp_layer(c.object().layer()) << 3;
}

// What one query looks through: the tile maps on its mask ready to walk, and the layer trees.
struct QueryPlan {
    bool indexed = false;  // else Box2D's own tree
    uint32_t mask = 0;
    bool triggers = true;
    uint32_t tree_layers = 0;
    // Good for the next query on the same mask while the index and the maps that pass stay.
    bool cached = false;
    uint64_t stamp = 0;
    uint32_t passing = 0;                // bit i: tile map i passes the mask
    std::vector<const GridView*> grids;  // maps over the same cells one after the other
    std::vector<size_t> group_ends;      // grids[previous end, end) share their cells
};

}  // namespace physics_detail

struct Physics::QueryIndex {
    using GridView = physics_detail::GridView;
    using QueryPlan = physics_detail::QueryPlan;
    using TileEntry = physics_detail::TileEntry;

    explicit QueryIndex(Bodies& b) : bodies(b) {}
    Bodies& bodies;
    std::vector<TileEntry> tile_colliders;

    // The query index: the shapes of circles and boxes of enabled bodies, one tree per layer, as
    // Box2D's broad phase holds them after the last change. After a change the tile maps' views
    // are refreshed before the next query, and a layer's tree before the next query on its layer:
    // a wolf's eyes look at tile maps, so the trees of moving wolves wait for a query that needs them.
    std::array<b2DynamicTree, LayerTable::count> layer_trees;
    std::array<int, LayerTable::count> layer_sizes{};
    uint32_t filled = 0;  // bit l: the tree of layer l holds shapes
    std::vector<Collider*> indexed;
    uint64_t index_stamp = 0;  // the plans made since the last change are good
    uint64_t tree_stamp = 0;   // the trees' last refresh (the shapes it saw hold it)
    bool index_dirty = true;
    static constexpr uint32_t kEveryLayer = (1u << LayerTable::count) - 1;
    uint32_t stale_layers = kEveryLayer;  // bit l: the tree of layer l waits for its refresh
    bool index_on = true;
    bool index_broken = false;  // a collider with two shapes: the queries fall back on Box2D's tree

    // Whether a query on the mask can use the index, brought up to date for it.
    bool index_usable(uint32_t mask) {
        if (!index_on || index_broken) return false;
        if (index_dirty) refresh_index();
        if (const uint32_t wanted = mask & stale_layers) refresh_trees(wanted);
        return !index_broken;
    }
    void drop_proxy(Collider& c);
    void unindex(Collider& c);
    void index_fixture(Collider& c, b2Fixture& f, int layer);
    // After a change: the tile maps' views now, every layer's tree left for its next query.
    void refresh_index();
    // Brings the trees of the layers in line with the fixtures of the enabled bodies, which is
    // what Box2D's own tree holds; shapes gone since their last refresh leave.
    void refresh_trees(uint32_t layers);
    // The places in the walked list of the records each layer's trees take shapes from (a body, a
    // circle or box collider, enabled), kept while that list and the bodies' roster stay: after
    // every step one query or two refresh a layer of few bodies among many.
    std::array<std::vector<uint32_t>, LayerTable::count> layer_places;
    const void* places_of = nullptr;
    uint64_t places_roster = 0;
    bool places_known = false;
    std::vector<uint32_t> wanted_places;  // the places of the layers of one refresh, in order
    const std::vector<uint32_t>& places_in(const std::vector<physics_detail::BodyRecord*>& records, uint32_t layers);
    // The view of a tile map collider's cells, false when its shapes are out of the queries.
    static bool view_of(const TileEntry& e, GridView& g);
    uint64_t view_clock = 0;  // the last generation handed out
    // The map's cells as plain boxes, shifted as GridView::origin is (cell (x, y)'s box, or
    // nullptr, at [y * width + x]), made anew when its cells changed; nullptr without a cache.
    static const physics_detail::PlainBox* const* plain_boxes(const GridView& g);

    // Change counts of the shapes the queries see, by layer: a change on layer l gives l the next
    // value of the clock, so the largest over a mask moves exactly when something on it changed.
    std::array<uint64_t, LayerTable::count> layer_revisions{};
    uint64_t shapes_clock = 0;
    void shapes_changed(int layer) { layer_revisions[physics_detail::clamp_layer(layer)] = ++shapes_clock; }
    void every_layer_changed() { layer_revisions.fill(++shapes_clock); }
    // Brought up to date for the mask: the largest change count over its layers.
    uint64_t shapes_revision(uint32_t mask);

    // The plans of the last masks asked for (a wolf's eyes alternate two of them).
    std::array<QueryPlan, 4> plans;
    size_t next_plan = 0;
    // Inline: every query asks, and mostly finds a plan made before.
    const QueryPlan& plan(uint32_t mask, bool triggers) {
        const bool indexed = index_usable(mask);
        // Whether a map passes is a matter of its flags now, so that is asked every time.
        uint32_t passing = 0;
        const bool keep = indexed && tile_colliders.size() <= 32;
        if (keep) {
            for (size_t i = 0; i < tile_colliders.size(); ++i)
                if (tile_colliders[i].in_queries && physics_detail::passes(tile_colliders[i].collider, mask, triggers))
                    passing |= 1u << i;
            // Most queries ask for the plan the one before asked for.
            if (last_plan->cached && last_plan->mask == mask && last_plan->triggers == triggers &&
                last_plan->stamp == index_stamp && last_plan->passing == passing)
                return *last_plan;
            for (const QueryPlan& p : plans)
                if (p.cached && p.mask == mask && p.triggers == triggers && p.stamp == index_stamp &&
                    p.passing == passing) {
                    last_plan = &p;
                    return p;
                }
        }
        last_plan = &make_plan(mask, triggers, indexed, keep, passing);
        return *last_plan;
    }
    const QueryPlan* last_plan = &plans[0];  // the plan handed out last
    // A new plan in the place of the oldest.
    const QueryPlan& make_plan(uint32_t mask, bool triggers, bool indexed, bool keep, uint32_t passing);

    // The cells of a group of maps over the same cells whose boxes may reach within `reach` of a
    // world box: visit(collider, fixture) returns false to stop.
    template <class Visit>
    static bool each_cell_in_box(const GridView* const* maps, size_t count, const b2AABB& box, float reach,
                                 Visit& visit) {
        const GridView& g = *maps[0];
        if (!g.walkable) {
            for (b2Fixture* f : *g.all)
                if (f && !visit(*g.collider, *f)) return false;
            return true;
        }
        b2Vec2 r(reach, reach);
        b2Vec2 lo = box.lowerBound - r, hi = box.upperBound + r;
        vec2 u0 = g.units(lo), u1 = g.units(hi);
        if (g.turned) {
            for (b2Vec2 corner : {b2Vec2(lo.x, hi.y), b2Vec2(hi.x, lo.y), lo, hi}) {
                vec2 u = g.units(corner);
                u0 = {std::min(u0.x, u.x), std::min(u0.y, u.y)};
                u1 = {std::max(u1.x, u.x), std::max(u1.y, u.y)};
            }
        }
        int x0, x1, y0, y1;
        g.columns(std::min(u0.x, u1.x) - physics_detail::kCellSlack, std::max(u0.x, u1.x) + physics_detail::kCellSlack,
                  x0, x1);
        g.rows(std::min(u0.y, u1.y) - physics_detail::kCellSlack, std::max(u0.y, u1.y) + physics_detail::kCellSlack, y0,
               y1);
        for (size_t k = 0; k < count; ++k) {
            const GridView& m = *maps[k];
            for (int x = x0; x <= x1; ++x) {
                b2Fixture* const* col = m.column(x);
                for (int y = y0; y <= y1; ++y)
                    if (b2Fixture* f = col[y * m.width]; f && !visit(*m.collider, *f)) return false;
            }
        }
        return true;
    }

    // Every fixture on the plan's mask whose shape may hold the point: visit(collider, fixture).
    template <class Visit>
    void query_point(const QueryPlan& p, b2Vec2 point, Visit&& visit) {
        b2AABB box;
        box.lowerBound = point - b2Vec2(physics_detail::kPointBox, physics_detail::kPointBox);
        box.upperBound = point + b2Vec2(physics_detail::kPointBox, physics_detail::kPointBox);
        if (!p.indexed) {
            physics_detail::WorldBoxQuery<Visit> q(visit, p.mask, p.triggers);
            bodies.world.QueryAABB(&q, box);
            return;
        }
        for (size_t from = 0; size_t end : p.group_ends) {
            const GridView& g = *p.grids[from];
            if (!g.walkable) {
                if (!each_cell_in_box(&p.grids[from], end - from, box, 0, visit)) return;
            } else {
                vec2 u = g.units(point);
                int x0, x1, y0, y1;
                g.columns(u.x - physics_detail::kCellSlack, u.x + physics_detail::kCellSlack, x0, x1);
                g.rows(u.y - physics_detail::kCellSlack, u.y + physics_detail::kCellSlack, y0, y1);
                for (size_t k = from; k < end; ++k) {
                    const GridView& m = *p.grids[k];
                    for (int x = x0; x <= x1; ++x)
                        for (int y = y0; y <= y1; ++y)
                            if (b2Fixture* f = m.column(x)[y * m.width]; f && !visit(*m.collider, *f)) return;
                }
            }
            from = end;
        }
        through_trees(p, box, visit);
    }

    // The box through the layers' trees of other shapes, after the tile maps were visited.
    template <class Visit>
    void through_trees(const QueryPlan& p, const b2AABB& box, Visit& visit) {
        for (uint32_t left = p.tree_layers; left; left &= left - 1) {
            const b2DynamicTree& tree = layer_trees[std::countr_zero(left)];
            physics_detail::TreeBoxQuery<Visit> q{tree, visit, p.mask, p.triggers};
            tree.Query(&q, box);
            if (q.stopped) return;
        }
    }

    // Every fixture on the plan's mask that Box2D's query of this box would report (and perhaps a
    // few more, which the visitor's exact tests turn away; tile cells are tried when they come
    // within `reach` of the box): visit(collider, fixture) returns false to stop.
    template <class Visit>
    void query_box(const QueryPlan& p, const b2AABB& box, float reach, Visit&& visit) {
        if (!p.indexed) {
            physics_detail::WorldBoxQuery<Visit> q(visit, p.mask, p.triggers);
            bodies.world.QueryAABB(&q, box);
            return;
        }
        for (size_t from = 0; size_t end : p.group_ends) {
            if (!each_cell_in_box(&p.grids[from], end - from, box, reach, visit)) return;
            from = end;
        }
        through_trees(p, box, visit);
    }

    // The ray through the layers' trees of other shapes, after the tile maps clipped it.
    template <class Ray>
    void through_trees(const QueryPlan& p, b2RayCastInput& in, Ray& ray) {
        for (uint32_t left = p.tree_layers; left; left &= left - 1) {
            const b2DynamicTree& tree = layer_trees[std::countr_zero(left)];
            physics_detail::TreeRayQuery<Ray> q{tree, ray, p.mask, p.triggers, in.maxFraction};
            tree.RayCast(&q, in);
            if (q.stopped) return;
            in.maxFraction = q.clip;
        }
    }

    // The collider that holds the point, the first registered of several; nullptr for none.
    Collider* inside(const QueryPlan& plan, vec2 point);
    bool overlap_box(const QueryPlan& plan, vec2 center, vec2 half);
};

}  // namespace engine
