#include "engine/physics.hpp"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/collider.hpp"
#include "engine/physics_bodies.hpp"
#include "engine/physics_contacts.hpp"
#include "engine/physics_grid_rays.hpp"
#include "engine/physics_query_index.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

// The physics of the world in four parts, each in its own file pair: the bodies and their sync
// with the objects (physics_bodies), the contact reports (physics_contacts), the query index of
// layer trees and tile grids (physics_query_index), and the rays through the grids with their
// fans (physics_grid_rays). This file holds the interface's calls, which join them.

namespace engine {

using namespace physics_detail;

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

}  // namespace

struct Physics::Impl {
    Bodies bodies;
    Contacts contacts;
    QueryIndex index{bodies};
    GridRays rays{index};

    // New records and tile maps that changed, so that queries see them at once.
    void sync_shapes() {
        if (bodies.fresh_records) {
            bodies.fresh_records = false;
            index.index_dirty = true;
            for (auto& [id, rec] : bodies.records)
                if (!rec.body) bodies.sync_record(rec);
        }
        if (tiles_settled && settled_maps == TileMap::changes() && settled_clears == TileMapCollider::cleared_) return;
        bool settled = true;
        for (const physics_detail::TileEntry& e : index.tile_colliders) {
            TileMapCollider* t = e.collider;
            if (!t->map_changed()) continue;
            BodyRecord* rec = e.record;
            if (!t->enabled || !rec->body || !rec->enabled) {
                settled = false;  // followed once it is shown or enabled, whatever else changed by then
                continue;
            }
            t->sync_fixtures(*rec->body, bodies.setup_for(*rec, *t));
            index.index_dirty = true;  // the cells' views
            settled = settled && !t->map_changed();
        }
        tiles_settled = settled;
        settled_maps = TileMap::changes();
        settled_clears = TileMapCollider::cleared_;
    }
    // Every tile map collider's shapes were those of its map at these ticks of the maps' and the
    // colliders' clocks: while both stand and no tile map collider comes or goes, no map changed
    // (every query asks, and most frames no tile changes).
    bool tiles_settled = false;
    uint64_t settled_maps = 0, settled_clears = 0;
};

Physics::Physics(World& world) : impl_(std::make_unique<Impl>()), world_(world) {}
Physics::~Physics() = default;

const LayerTable& Physics::layers() const { return impl_->bodies.layers; }
void Physics::set_layers(const LayerTable& table) {
    impl_->bodies.layers = table;
    impl_->index.every_layer_changed();
}

const b2World& Physics::box2d() const { return impl_->bodies.world; }

size_t Physics::body_count() const {
    size_t n = 0;
    for (auto& [id, rec] : impl_->bodies.records) n += rec.body != nullptr;
    return n;
}

void Physics::sync() {
    impl_->bodies.sync_all(world_.shown_or_hidden());
    impl_->bodies.fresh_records = false;
    impl_->index.index_dirty = true;
}

void Physics::step(double dt) {
    sync();
    impl_->bodies.world.Step(static_cast<float>(dt), kVelocityIterations, kPositionIterations);
    for (BodyRecord* rec : impl_->bodies.moving()) impl_->bodies.write_back(*rec);
    impl_->index.index_dirty = true;
    impl_->contacts.collect(impl_->bodies.world);
}

void Physics::dispatch_contacts() { impl_->contacts.dispatch(impl_->bodies); }

void Physics::layer_changed(int from, int to) {
    impl_->index.index_dirty = true;
    impl_->index.shapes_changed(from);  // the object's shapes count for another layer now
    impl_->index.shapes_changed(to);
    ++impl_->bodies.roster;
}

uint64_t Physics::shapes_revision(uint32_t layer_mask) {
    impl_->sync_shapes();
    return impl_->index.shapes_revision(layer_mask);
}

void Physics::set_query_index(bool on) { impl_->index.index_on = on; }

// ---- queries -----------------------------------------------------------------------------------

namespace {

RaycastHit hit_inside(Collider& c, vec2 origin, vec2 dir) {
    RaycastHit out;
    out.hit = true;
    out.point = origin;
    out.normal = -dir;
    out.distance = 0;
    out.collider = &c;
    out.object = &c.object();
    return out;
}

// A circle query's shape and bounds (a negative radius is a point with empty bounds).
struct CircleQuery {
    b2CircleShape shape;
    b2Transform xf;
    b2AABB box;
    CircleQuery(vec2 center, float radius) : xf(b2Vec2(center.x, center.y), b2Rot(0)) {
        shape.m_radius = std::max(radius, 0.0f);
        box.lowerBound.Set(center.x - radius, center.y - radius);
        box.upperBound.Set(center.x + radius, center.y + radius);
    }
    bool touches(b2Fixture& f) const {
        return b2TestOverlap(&shape, 0, f.GetShape(), 0, xf, f.GetBody()->GetTransform());
    }
};

}  // namespace

RaycastHit Physics::raycast(vec2 origin, vec2 direction, float max_distance, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    ++rays_cast_;
    const QueryPlan& plan = impl_->index.plan(mask, hit_triggers);
    vec2 dir = direction.normalized();
    // Starting inside a shape is a hit at once, as the game's line-of-sight checks expect.
    if (Collider* c = impl_->index.inside(plan, origin)) return hit_inside(*c, origin, dir);
    return impl_->rays.cast(plan, origin, dir, max_distance);
}

void Physics::raycasts(vec2 origin, std::span<const vec2> directions, float max_distance, std::span<RaycastHit> hits,
                       uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    const QueryPlan& plan = impl_->index.plan(mask, hit_triggers);
    const size_t n = std::min(directions.size(), hits.size());
    rays_cast_ += n;
    // A fan is kept only when it started outside every shape it could meet; kept still, none of
    // them changed, so it still does.
    const bool memoable = n > 1 && GridRays::memoable(plan);
    if (memoable)
        if (const GridRays::FanMemo* m = impl_->rays.find_memo(plan, origin, directions.first(n), max_distance)) {
            std::copy(m->hits.begin(), m->hits.end(), hits.begin());
            return;
        }
    Collider* start = impl_->index.inside(plan, origin);
    const bool memo = !start && memoable;
    // The rays share their neighbourhood: its tile cells are gathered once, from the box that
    // holds every ray (each lies in the box of its two ends).
    std::vector<vec2>& dirs = impl_->rays.fan_dirs;
    dirs.resize(n);
    b2Vec2 lo(origin.x, origin.y), hi = lo;
    for (size_t i = 0; i < n; ++i) {
        const vec2 dir = dirs[i] = directions[i].normalized();
        const b2Vec2 end(origin.x + dir.x * max_distance, origin.y + dir.y * max_distance);
        lo = b2Min(lo, end);
        hi = b2Max(hi, end);
    }
    bool fan = false;
    if (!start && plan.indexed && n > 1 && max_distance > 0) {
        fan = std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y) &&
              impl_->rays.gather_fan(plan, b2Vec2(origin.x, origin.y), lo, hi);
    }
    if (fan && impl_->rays.fan_cells.empty() && plan.tree_layers == 0) {
        std::fill(hits.begin(), hits.begin() + static_cast<ptrdiff_t>(n), RaycastHit{});  // nothing within reach
    } else if (fan) {
        impl_->rays.cast_fan(plan, origin, max_distance, hits.first(n));
    } else {
        for (size_t i = 0; i < n; ++i)
            hits[i] =
                start ? hit_inside(*start, origin, dirs[i]) : impl_->rays.cast(plan, origin, dirs[i], max_distance);
    }
    if (memo) impl_->rays.keep_memo(plan, origin, directions.first(n), max_distance, hits.first(n));
}

std::vector<Collider*> Physics::overlap_circle(vec2 center, float radius, uint32_t mask, bool hit_triggers) {
    std::vector<Collider*> out;
    overlap_circle(center, radius, out, mask, hit_triggers);
    return out;
}

void Physics::overlap_circle(vec2 center, float radius, std::vector<Collider*>& out, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    const CircleQuery q(center, radius);
    out.clear();
    impl_->index.query_box(impl_->index.plan(mask, hit_triggers), q.box, kSkinReach, [&](Collider& c, b2Fixture& f) {
        // A tile map's other cells add nothing once one of them is in.
        if (!out.empty() && out.back() == &c) return true;
        if (q.touches(f)) out.push_back(&c);
        return true;
    });
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->physics_id() < b->physics_id(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

bool Physics::overlaps_circle(vec2 center, float radius, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    const CircleQuery q(center, radius);
    bool hit = false;
    impl_->index.query_box(impl_->index.plan(mask, hit_triggers), q.box, kSkinReach, [&](Collider&, b2Fixture& f) {
        hit = q.touches(f);
        return !hit;
    });
    return hit;
}

bool Physics::overlap_box(vec2 center, vec2 half, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    return impl_->index.overlap_box(impl_->index.plan(mask, hit_triggers), center, half);
}

void Physics::overlap_boxes(std::span<const vec2> centers, vec2 half, std::span<bool> hits, uint32_t mask,
                            bool hit_triggers) {
    impl_->sync_shapes();
    const QueryPlan& plan = impl_->index.plan(mask, hit_triggers);
    for (size_t i = 0; i < centers.size() && i < hits.size(); ++i)
        hits[i] = impl_->index.overlap_box(plan, centers[i], half);
}

// ---- registration ------------------------------------------------------------------------------

void Physics::add_collider(Collider& c) {
    c.id_ = ++impl_->bodies.next_collider_id;
    impl_->bodies.colliders[c.id_] = &c;
    BodyRecord& rec = impl_->bodies.record_of(c.object());
    rec.colliders.push_back(&c);
    if (c.follows_tile_map()) {
        impl_->index.tile_colliders.push_back({static_cast<TileMapCollider*>(&c), &rec, {}, false});
        impl_->tiles_settled = false;
    } else ++rec.plain_colliders;
    ++impl_->bodies.roster;
    impl_->bodies.fresh_records = true;
    impl_->index.index_dirty = true;
}

void Physics::remove_collider(Collider& c) {
    auto it = impl_->bodies.records.find(c.object().id());
    if (it != impl_->bodies.records.end()) {
        BodyRecord& rec = it->second;
        // The collider is being destroyed: its own fixture lists may be gone already.
        if (rec.body) impl_->bodies.destroy_fixtures_of(*rec.body, &c);
        if (std::erase(rec.colliders, &c) && !c.follows_tile_map()) --rec.plain_colliders;
        ++impl_->bodies.roster;
    }
    impl_->index.unindex(c);
    impl_->index.index_dirty = true;
    impl_->bodies.colliders.erase(c.id_);
    std::erase_if(impl_->index.tile_colliders, [&](const TileEntry& e) {
        if (e.collider != &c) return false;
        if (e.seen_layer >= 0) impl_->index.shapes_changed(e.seen_layer);
        return true;
    });
    impl_->contacts.forget_pairs_of(c.id_);
    c.id_ = 0;
    impl_->bodies.drop_if_empty(c.object().id());
}

void Physics::add_body(RigidBody& rb) {
    rb.registered_ = true;
    BodyRecord& rec = impl_->bodies.record_of(rb.object());
    rec.rb = &rb;
    impl_->bodies.moving_stale = true;
    if (rec.body) {
        rb.body_ = rec.body;
        impl_->bodies.apply_body_settings(rec);
        rb.set_velocity(rb.velocity_);
    }
    impl_->bodies.fresh_records = true;
}

void Physics::remove_body(RigidBody& rb) {
    auto it = impl_->bodies.records.find(rb.object().id());
    if (it != impl_->bodies.records.end()) {
        it->second.rb = nullptr;
        impl_->bodies.apply_body_settings(it->second);
    }
    impl_->bodies.moving_stale = true;
    rb.body_ = nullptr;
    rb.registered_ = false;
    impl_->bodies.drop_if_empty(rb.object().id());
    impl_->index.index_dirty = true;
}

void Physics::body_changed(RigidBody& rb) {
    auto it = impl_->bodies.records.find(rb.object().id());
    if (it != impl_->bodies.records.end()) impl_->bodies.apply_body_settings(it->second);
    impl_->index.index_dirty = true;
}

}  // namespace engine
