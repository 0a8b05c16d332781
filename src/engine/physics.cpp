#include "engine/physics.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <compare>
#include <map>
#include <unordered_map>

#include <box2d/box2d.h>

#include "engine/collider.hpp"
#include "engine/collision.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

namespace engine {

namespace {

constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;

struct PairKey {
    uint64_t a = 0, b = 0;  // collider ids, a < b
    auto operator<=>(const PairKey&) const = default;
};

// Two colliders that touch after a step. Points and the normal (from a towards b) for solid pairs.
struct PairState {
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool solid = false;
    std::vector<vec2> points;
    vec2 normal;
};

enum class EventKind { solid_begin, solid_stay, solid_end, area_enter, area_exit };

struct ContactEvent {
    EventKind kind;
    uint64_t a_id, b_id;
    std::vector<vec2> points;
    vec2 normal;
};

struct BodyRecord {
    SceneObject* object = nullptr;
    RigidBody* rb = nullptr;
    std::vector<Collider*> colliders;
    int plain_colliders = 0;  // colliders that are not tile maps (the query index holds their shapes)
    b2Body* body = nullptr;
    vec3 last_pos;
    float last_angle = 0;
    bool enabled = true;
};

b2BodyType to_b2(const RigidBody* rb) {
    if (!rb) return b2_staticBody;
    switch (rb->type()) {
        case BodyType::dynamic: return b2_dynamicBody;
        case BodyType::kinematic: return b2_kinematicBody;
        case BodyType::static_body: break;
    }
    return b2_staticBody;
}

int clamp_layer(int layer) { return std::clamp(layer, 0, LayerTable::count - 1); }

Collider* owner_of(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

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

// Box2D's polygon ray cast (b2PolygonShape::RayCast) step for step, so that its answers are the
// library's to the last bit, but inline: the tile walk tries it on every box it passes.
inline bool polygon_ray(const b2PolygonShape& s, const b2Transform& xf, const b2RayCastInput& in,
                        b2RayCastOutput& out) {
    b2Vec2 p1 = b2MulT(xf.q, in.p1 - xf.p);
    b2Vec2 p2 = b2MulT(xf.q, in.p2 - xf.p);
    b2Vec2 d = p2 - p1;
    float lower = 0.0f, upper = in.maxFraction;
    int32 index = -1;
    for (int32 i = 0; i < s.m_count; ++i) {
        float numerator = b2Dot(s.m_normals[i], s.m_vertices[i] - p1);
        float denominator = b2Dot(s.m_normals[i], d);
        if (denominator == 0.0f) {
            if (numerator < 0.0f) return false;
        } else if (denominator < 0.0f && numerator < lower * denominator) {
            lower = numerator / denominator;  // the segment enters this half-plane
            index = i;
        } else if (denominator > 0.0f && numerator < upper * denominator) {
            upper = numerator / denominator;  // and leaves this one
        }
        if (upper < lower) return false;
    }
    if (index < 0) return false;
    out.fraction = lower;
    out.normal = b2Mul(xf.q, s.m_normals[index]);
    return true;
}

// Casts the ray on one fixture exactly as Box2D's world query does, and hands the hit on.
template <class Hits>
struct FixtureRay {
    Hits& hits;
    float cast(Collider& c, b2Fixture& f, const b2RayCastInput& in) {
        b2RayCastOutput out;
        bool hit = f.GetType() == b2Shape::e_polygon
                       ? polygon_ray(*static_cast<const b2PolygonShape*>(f.GetShape()), f.GetBody()->GetTransform(), in, out)
                       : f.RayCast(&out, in, 0);
        if (!hit) return in.maxFraction;
        float fraction = out.fraction;
        b2Vec2 point = (1.0f - fraction) * in.p1 + fraction * in.p2;
        return hits.hit(c, f, point, out.normal, fraction);
    }
    float hit(Collider& c, b2Fixture& f, const b2Vec2& point, const b2Vec2& normal, float fraction) {
        return hits.hit(c, f, point, normal, fraction);
    }
};

// The nearest hit; of equal ones, the collider registered first.
struct NearestRay {
    Collider* best = nullptr;
    float best_fraction = 2;
    b2Vec2 best_point, best_normal;
    float hit(Collider& c, b2Fixture&, const b2Vec2& point, const b2Vec2& normal, float fraction) {
        if (fraction < best_fraction || (fraction == best_fraction && c.physics_id() < best->physics_id())) {
            best = &c;
            best_fraction = fraction;
            best_point = point;
            best_normal = normal;
        }
        return fraction;  // only nearer hits from now on
    }
};

// A tile map collider's cells seen from its body: a grid of boxes, one world box per cell. The
// queries walk it instead of Box2D's tree. Their ranges reach a little past the box or ray (Box2D's
// polygons carry a skin of 0.01 units, and rounding differs), so that no cell Box2D could report
// is left out; Box2D's exact tests on each cell then decide, as they would for Box2D's own query.
constexpr float kPointBox = 0.001f;  // half the box a point query asks Box2D about
constexpr float kSkinReach = 0.025f;  // world units: two skins of 0.01 and room for rounding
constexpr float kCellSlack = 0.02f;  // cell units, against rounding

int floor_int(float v) {
    v = std::clamp(v, -1e8f, 1e8f);
    int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v);
}

// A cell index: values come clipped to a grid, well inside what an int holds.
inline int floor_cell(float v) {
    int i = static_cast<int>(v);
    return i - (static_cast<float>(i) > v);
}

// Clips the parameter range [t0, t1] of p + t * dp to lo <= p <= hi, roughly (per_dp is 1 / dp:
// the walk's slack covers the rounding); false when nothing is left.
inline bool clip_to(float p, float dp, float per_dp, float lo, float hi, float& t0, float& t1) {
    if (dp == 0) return p >= lo && p <= hi && t0 <= t1;
    float ta = (lo - p) * per_dp, tb = (hi - p) * per_dp;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 <= t1;
}

struct GridView {
    Collider* collider = nullptr;
    const std::vector<b2Fixture*>* all = nullptr;  // every cell, for a grid that cannot be walked
    bool walkable = true;                           // cells of a size: walked by position
    b2Fixture* const* cells = nullptr;              // row by row from the bottom
    int x_min = 0, y_min = 0, x_max = 0, y_max = 0, width = 0;  // max exclusive
    vec2 offset, per_unit;  // local position to cell units: (p - offset) * per_unit
    b2Transform xf;
    bool turned = false;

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
        return walkable && o.walkable && x_min == o.x_min && y_min == o.y_min && x_max == o.x_max &&
               y_max == o.y_max && offset == o.offset && per_unit == o.per_unit && xf.p.x == o.xf.p.x &&
               xf.p.y == o.xf.p.y && xf.q.s == o.xf.q.s && xf.q.c == o.xf.q.c;
    }
};

// A tile map collider, the record of its object (which lives as long as the collider does) and
// the view of its cells as of the last index refresh.
struct TileEntry {
    TileMapCollider* collider;
    BodyRecord* record;
    GridView view;
    bool in_queries = false;  // the body is enabled and has cells
};

// What one query looks through: the tile maps on its mask ready to walk, and the layer trees.
struct QueryPlan {
    bool indexed = false;  // else Box2D's own tree
    uint32_t mask = 0;
    bool triggers = true;
    uint32_t tree_layers = 0;
    // Good for the next query on the same mask while the index and the maps that pass stay.
    bool cached = false;
    uint64_t stamp = 0;
    uint32_t passing = 0;  // bit i: tile map i passes the mask
    std::vector<const GridView*> grids;  // maps over the same cells one after the other
    std::vector<size_t> group_ends;      // grids[previous end, end) share their cells
};

}  // namespace

struct Physics::Impl {
    b2World world{b2Vec2(0, 0)};
    LayerTable layers = LayerTable::defaults();
    std::map<uint64_t, BodyRecord> records;  // by object id: a stable order for the sync
    std::unordered_map<uint64_t, Collider*> colliders;
    std::vector<TileEntry> tile_colliders;
    uint64_t next_collider_id = 0;
    bool fresh_records = false;
    std::map<PairKey, PairState> touching;
    std::vector<ContactEvent> events;

    // The query index: the shapes of circles and boxes of enabled bodies, one tree per layer, as
    // Box2D's broad phase holds them after the last change (refreshed before the next query).
    std::array<b2DynamicTree, LayerTable::count> layer_trees;
    std::array<int, LayerTable::count> layer_sizes{};
    uint32_t filled = 0;  // bit l: the tree of layer l holds shapes
    std::vector<Collider*> indexed;
    uint64_t index_stamp = 0;
    bool index_dirty = true;
    bool index_on = true;
    bool index_broken = false;  // a collider with two shapes: the queries fall back on Box2D's tree

    // Sleeping bodies would miss static shapes moved or shown next to them.
    Impl() { world.SetAllowSleeping(false); }

    BodyRecord& record_of(SceneObject& obj) {
        auto [it, fresh] = records.try_emplace(obj.id());
        if (fresh) ordered_stale = true;
        it->second.object = &obj;
        return it->second;
    }

    // The records in the map's order (by object id), as a plain list: the syncs of every step walk
    // it, and most records are those of hidden pooled objects.
    std::vector<BodyRecord*> ordered;
    bool ordered_stale = false;
    const std::vector<BodyRecord*>& in_order() {
        if (ordered_stale) {
            ordered.clear();
            for (auto& [id, rec] : records) ordered.push_back(&rec);
            ordered_stale = false;
            enabled_stale = true;
        }
        return ordered;
    }

    // Those of them with an enabled body, in the same order. A sync looks at the disabled ones
    // only when some object was shown or hidden since the last (they stay as they are otherwise),
    // and the steps after a sync write back the enabled ones only.
    std::vector<BodyRecord*> enabled_records;
    bool enabled_stale = true;
    uint64_t synced_at = 0;  // the world's count of objects shown or hidden at the last full sync

    void sync_all(uint64_t shown_or_hidden) {
        const auto& all = in_order();
        if (enabled_stale || shown_or_hidden != synced_at) {
            for (BodyRecord* rec : all) sync_record(*rec);
            enabled_records.clear();
            for (BodyRecord* rec : all)
                if (rec->body && rec->enabled) enabled_records.push_back(rec);
            enabled_stale = false;
            synced_at = shown_or_hidden;
        } else {
            for (BodyRecord* rec : enabled_records) sync_record(*rec);
        }
    }


    FixtureSetup setup_for(const BodyRecord& rec, const Collider& c) const {
        return setup_for(rec, c, rec.object->world_matrix().scale());
    }
    FixtureSetup setup_for(const BodyRecord& rec, const Collider& c, vec2 world_scale) const {
        FixtureSetup s;
        s.scale = world_scale;
        int layer = clamp_layer(rec.object->layer());
        s.category = static_cast<uint16_t>(1u << layer);
        s.mask = layers.collides[layer];
        s.sensor = c.is_trigger;
        s.density = c.density;
        s.friction = c.friction;
        s.restitution = c.restitution;
        return s;
    }

    void ensure_body(BodyRecord& rec) {
        if (rec.body) return;
        b2BodyDef def;
        def.type = to_b2(rec.rb);
        vec3 p = rec.object->position();
        float angle = rec.object->rotation_z();
        def.position.Set(p.x, p.y);
        def.angle = angle * deg_to_rad;
        def.fixedRotation = rec.rb ? rec.rb->constraints() != Constraints::none : true;
        def.enabled = rec.object->active();
        def.userData.pointer = reinterpret_cast<uintptr_t>(&rec);
        rec.body = world.CreateBody(&def);
        rec.last_pos = p;
        rec.last_angle = angle;
        rec.enabled = def.enabled;
        if (rec.rb) {
            rec.rb->body_ = rec.body;
            rec.rb->set_velocity(rec.rb->velocity_);
        }
    }

    void apply_body_settings(BodyRecord& rec) {
        if (!rec.body) return;
        b2BodyType type = to_b2(rec.rb);
        if (rec.body->GetType() != type) rec.body->SetType(type);
        bool fixed = rec.rb ? rec.rb->constraints() != Constraints::none : true;
        if (rec.body->IsFixedRotation() != fixed) rec.body->SetFixedRotation(fixed);
        if (rec.rb && rec.rb->constraints() == Constraints::freeze_all) {
            rec.body->SetLinearVelocity(b2Vec2(0, 0));
            rec.body->SetAngularVelocity(0);
        }
    }

    void sync_record(BodyRecord& rec) {
        ensure_body(rec);
        bool active = rec.object->active();
        if (active != rec.enabled) {
            rec.body->SetEnabled(active);
            rec.enabled = active;
        }
        if (!active) return;
        vec3 p = rec.object->position();
        // The turn and the scale from one walk up the parents (rotation_z() is this matrix's turn).
        const Affine world_m = rec.object->world_matrix();
        float angle = world_m.rotation_degrees();
        if (p.x != rec.last_pos.x || p.y != rec.last_pos.y || angle != rec.last_angle) {
            rec.body->SetTransform(b2Vec2(p.x, p.y), angle * deg_to_rad);
            rec.last_pos = p;
            rec.last_angle = angle;
        }
        apply_body_settings(rec);
        const vec2 world_scale = world_m.scale();
        for (Collider* c : rec.colliders) {
            if (c->enabled)
                c->sync_fixtures(*rec.body, setup_for(rec, *c, world_scale));
            else
                c->clear_fixtures(*rec.body);
        }
    }

    // New records and tile maps that changed, so that queries see them at once.
    void sync_shapes() {
        if (fresh_records) {
            fresh_records = false;
            index_dirty = true;
            for (auto& [id, rec] : records)
                if (!rec.body) sync_record(rec);
        }
        for (const TileEntry& e : tile_colliders) {
            TileMapCollider* t = e.collider;
            if (!t->enabled || !t->map_changed()) continue;
            BodyRecord* rec = e.record;
            if (!rec->body || !rec->enabled) continue;
            t->sync_fixtures(*rec->body, setup_for(*rec, *t));
            index_dirty = true;  // the cells' views
        }
    }

    void write_back(BodyRecord& rec) {
        if (!rec.body || !rec.enabled || !rec.rb || rec.rb->type() == BodyType::static_body) return;
        if (rec.rb->constraints() == Constraints::freeze_all) {
            // Pinned: whatever pushed it during the step, it stays.
            rec.body->SetTransform(b2Vec2(rec.last_pos.x, rec.last_pos.y), rec.last_angle * deg_to_rad);
            rec.body->SetLinearVelocity(b2Vec2(0, 0));
            return;
        }
        b2Vec2 p = rec.body->GetPosition();
        bool turns = rec.rb->constraints() == Constraints::none;
        float angle = rec.body->GetAngle() * rad_to_deg;
        if (p.x == rec.last_pos.x && p.y == rec.last_pos.y && (!turns || angle == rec.last_angle)) return;
        rec.object->set_position({p.x, p.y, rec.object->position().z});
        if (turns) rec.object->set_rotation_z(angle);
        // Read back what the object holds, so that float rounding is not taken for a move by code.
        rec.last_pos = rec.object->position();
        rec.last_angle = rec.object->rotation_z();
        if (rec.last_pos.x != p.x || rec.last_pos.y != p.y) {
            rec.body->SetTransform(b2Vec2(rec.last_pos.x, rec.last_pos.y), rec.last_angle * deg_to_rad);
        }
    }

    void collect_contacts() {
        std::map<PairKey, PairState> now;
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
            if (!c->IsTouching() || !c->IsEnabled()) continue;
            b2Fixture* fa = c->GetFixtureA();
            b2Fixture* fb = c->GetFixtureB();
            Collider* ca = owner_of(fa);
            Collider* cb = owner_of(fb);
            if (!ca || !cb || ca == cb) continue;
            bool flip = ca->physics_id() > cb->physics_id();
            PairKey key{std::min(ca->physics_id(), cb->physics_id()), std::max(ca->physics_id(), cb->physics_id())};
            bool solid = !fa->IsSensor() && !fb->IsSensor();
            auto [it, fresh] = now.try_emplace(key);
            PairState& st = it->second;
            if (fresh) {
                st.a = flip ? cb : ca;
                st.b = flip ? ca : cb;
                st.solid = solid;
            }
            if (!solid) continue;
            b2WorldManifold wm;
            c->GetWorldManifold(&wm);
            int n = c->GetManifold()->pointCount;
            for (int i = 0; i < n; ++i) st.points.push_back({wm.points[i].x, wm.points[i].y});
            if (fresh) st.normal = flip ? vec2{-wm.normal.x, -wm.normal.y} : vec2{wm.normal.x, wm.normal.y};
        }
        for (auto& [key, old] : touching) {
            auto it = now.find(key);
            if (it == now.end() || it->second.solid != old.solid)
                events.push_back({old.solid ? EventKind::solid_end : EventKind::area_exit, key.a, key.b, {}, old.normal});
        }
        for (auto& [key, cur] : now) {
            auto it = touching.find(key);
            bool began = it == touching.end() || it->second.solid != cur.solid;
            if (began)
                events.push_back({cur.solid ? EventKind::solid_begin : EventKind::area_enter, key.a, key.b, cur.points,
                                  cur.normal});
            else if (cur.solid)
                events.push_back({EventKind::solid_stay, key.a, key.b, cur.points, cur.normal});
        }
        touching = std::move(now);
    }

    Collider* live(uint64_t id) const {
        auto it = colliders.find(id);
        return it == colliders.end() ? nullptr : it->second;
    }

    void destroy_fixtures_of(b2Body& body, const Collider* c) {
        for (b2Fixture* f = body.GetFixtureList(); f;) {
            b2Fixture* next = f->GetNext();
            if (owner_of(f) == c) body.DestroyFixture(f);
            f = next;
        }
    }

    void forget_pairs_of(uint64_t id) {
        std::erase_if(touching, [&](const auto& kv) { return kv.first.a == id || kv.first.b == id; });
    }

    void drop_if_empty(uint64_t object_id) {
        auto it = records.find(object_id);
        if (it == records.end() || it->second.rb || !it->second.colliders.empty()) return;
        if (it->second.body) world.DestroyBody(it->second.body);
        records.erase(it);
        ordered_stale = true;
    }

    // ---- the query index -----------------------------------------------------------------------

    bool index_usable() {
        if (!index_on || index_broken) return false;
        if (index_dirty) refresh_index();
        return !index_broken;
    }

    void drop_proxy(Collider& c) {
        if (c.query_.proxy < 0) return;
        layer_trees[c.query_.layer].DestroyProxy(c.query_.proxy);
        if (--layer_sizes[c.query_.layer] == 0) filled &= ~(1u << c.query_.layer);
        c.query_.proxy = -1;
        c.query_.layer = -1;
        c.query_.fixture = nullptr;
    }

    void unindex(Collider& c) {
        drop_proxy(c);
        if (c.query_.listed) std::erase(indexed, &c);
        c.query_.listed = false;
    }

    void index_fixture(Collider& c, b2Fixture& f, int layer) {
        Collider::QuerySlot& q = c.query_;
        if (q.stamp == index_stamp) {
            index_broken = true;  // one slot per collider: circles and boxes have one shape
            return;
        }
        b2AABB box;
        f.GetShape()->ComputeAABB(&box, f.GetBody()->GetTransform(), 0);
        // The tree holds the fixture itself: a new fixture (a changed radius) gets a new proxy.
        if (q.proxy >= 0 && (q.layer != layer || q.fixture != &f)) drop_proxy(c);
        if (q.proxy < 0) {
            q.proxy = layer_trees[layer].CreateProxy(box, &f);
            q.layer = layer;
            ++layer_sizes[layer];
            filled |= 1u << layer;
            if (!q.listed) indexed.push_back(&c);
            q.listed = true;
        } else {
            layer_trees[layer].MoveProxy(q.proxy, box, b2Vec2(0, 0));
        }
        q.fixture = &f;
        q.stamp = index_stamp;
    }

    // Brings the trees in line with the fixtures of the enabled bodies, which is what Box2D's own
    // tree holds; shapes gone since the last refresh leave.
    void refresh_index() {
        if (!index_dirty) return;
        index_dirty = false;
        ++index_stamp;
        for (TileEntry& e : tile_colliders) e.in_queries = view_of(e, e.view);
        // The enabled bodies: those of the last full sync, unless records came or went since.
        const auto& records_now = enabled_stale || ordered_stale ? in_order() : enabled_records;
        for (BodyRecord* rec : records_now) {
            b2Body* b = rec->body;
            if (!b || rec->plain_colliders == 0 || !rec->enabled) continue;  // hidden: out of the queries
            int layer = clamp_layer(rec->object->layer());
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
                Collider* c = owner_of(f);
                if (c && !c->follows_tile_map()) index_fixture(*c, *f, layer);
            }
        }
        size_t keep = 0;
        for (Collider* c : indexed) {
            if (c->query_.stamp == index_stamp) {
                indexed[keep++] = c;
                continue;
            }
            drop_proxy(*c);
            c->query_.listed = false;
        }
        indexed.resize(keep);
    }

    // The view of a tile map collider's cells, false when its shapes are out of the queries.
    static bool view_of(const TileEntry& e, GridView& g) {
        const TileMapCollider& t = *e.collider;
        b2Body* body = e.record->body;
        if (!body || !body->IsEnabled() || t.cells_.empty()) return false;
        g.collider = e.collider;
        g.all = &t.cells_;
        g.walkable = t.built_cell_size_.x > 0 && t.built_cell_size_.y > 0;
        g.cells = t.cells_.data();
        g.origin = g.cells - t.built_bounds_.x_min() - static_cast<ptrdiff_t>(t.built_bounds_.y_min()) * t.built_bounds_.size.x;
        g.x_min = t.built_bounds_.x_min();
        g.y_min = t.built_bounds_.y_min();
        g.x_max = t.built_bounds_.x_max();
        g.y_max = t.built_bounds_.y_max();
        g.width = t.built_bounds_.size.x;
        g.offset = t.built_offset_;
        g.per_unit = {1 / t.built_cell_size_.x, 1 / t.built_cell_size_.y};
        g.xf = body->GetTransform();
        g.turned = g.xf.q.s != 0 || g.xf.q.c != 1;
        return true;
    }

    // The plans of the last masks asked for (a wolf's eyes alternate two of them).
    std::array<QueryPlan, 4> plans;
    size_t next_plan = 0;

    const QueryPlan& plan(uint32_t mask, bool triggers) {
        const bool indexed = index_usable();
        // Whether a map passes is a matter of its flags now, so that is asked every time.
        uint32_t passing = 0;
        const bool keep = indexed && tile_colliders.size() <= 32;
        if (keep)
            for (size_t i = 0; i < tile_colliders.size(); ++i)
                if (tile_colliders[i].in_queries && passes(tile_colliders[i].collider, mask, triggers))
                    passing |= 1u << i;
        for (const QueryPlan& p : plans)
            if (keep && p.cached && p.mask == mask && p.triggers == triggers && p.stamp == index_stamp &&
                p.passing == passing)
                return p;
        QueryPlan& p = plans[next_plan++ % plans.size()];
        p.cached = keep;
        p.stamp = index_stamp;
        p.passing = passing;
        p.mask = mask;
        p.triggers = triggers;
        p.indexed = indexed;
        p.grids.clear();
        if (!p.indexed) return p;
        p.group_ends.clear();
        for (const TileEntry& e : tile_colliders) {
            if (!e.in_queries || !passes(e.collider, mask, triggers)) continue;
            // Tile maps come in registration order; a map over the same cells as the last joins it.
            if (p.grids.empty() || !p.grids.back()->same_cells(e.view)) p.group_ends.push_back(0);
            p.grids.push_back(&e.view);
            p.group_ends.back() = p.grids.size();
        }
        p.tree_layers = mask & filled;
        return p;
    }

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
        g.columns(std::min(u0.x, u1.x) - kCellSlack, std::max(u0.x, u1.x) + kCellSlack, x0, x1);
        g.rows(std::min(u0.y, u1.y) - kCellSlack, std::max(u0.y, u1.y) + kCellSlack, y0, y1);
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

    // The cells near a ray, column by column in its direction, of a group of maps over the same
    // cells, each handed to ray.cast(collider, fixture, input) under Box2D's ray rules. Returns
    // the clip fraction, 0 when the query ends.
    // The boxes a ray walk passes, cast on in batches: with no call inside it, the walk keeps its
    // numbers in registers.
    struct Found {
        b2Fixture* fixture;
        Collider* collider;
        float t_near;  // where the ray reaches the box's column
    };
    std::vector<Found> found;

    template <class Ray>
    float each_cell_on_ray(const GridView* const* maps, size_t count, b2RayCastInput in, Ray& ray) {
        auto cast = [&](Collider& c, b2Fixture& f) {
            float v = ray.cast(c, f, in);
            if (v >= 0) in.maxFraction = v;
            return v != 0;
        };
        const GridView& g = *maps[0];
        if (!g.walkable) {
            for (b2Fixture* f : *g.all)
                if (f && !cast(*g.collider, *f)) return 0;
            return in.maxFraction;
        }
        const float m = kCellSlack;
        const vec2 a = g.units(in.p1), d = g.units(in.p2) - a;
        // The stretch [t0, t1] of the ray over the grid (and a slack around it), so that the walk
        // below never leaves it.
        float t0 = 0, t1 = in.maxFraction;
        const bool upright = d.x == 0;
        const float per_x = upright ? 0 : 1 / d.x, per_y = d.y == 0 ? 0 : 1 / d.y;
        if (!clip_to(a.x, d.x, per_x, static_cast<float>(g.x_min) - m, static_cast<float>(g.x_max) + m, t0, t1) ||
            !clip_to(a.y, d.y, per_y, static_cast<float>(g.y_min) - m, static_cast<float>(g.y_max) + m, t0, t1))
            return in.maxFraction;
        // Columns in the ray's direction; t_near and t_far bound the ray's stretch over column x
        // and the slack around it, stepping by |1 / d.x| from one column to the next.
        const bool forward = d.x >= 0;
        const int step = forward ? 1 : -1;
        const float ua = a.x + d.x * t0, ub = a.x + d.x * t1;
        int x = std::clamp(floor_cell(forward ? ua - m : ua + m), g.x_min, g.x_max - 1);
        const int x_end = std::clamp(floor_cell(forward ? ub + m : ub - m), g.x_min, g.x_max - 1);
        const float edge_near = forward ? -m : 1 + m, edge_far = forward ? 1 + m : -m;
        const ptrdiff_t width = g.width;
        // Room for every row of every map's column at least, so that each batch takes a column.
        const size_t room = std::max<size_t>(64, count * static_cast<size_t>(g.y_max - g.y_min));
        if (found.size() < room) found.resize(room);
        Found* const batch = found.data();
        for (bool walked = false; !walked;) {
            size_t n = 0;
            for (;; x += step) {
                float c0 = t0, c1 = std::min(t1, in.maxFraction), t_near = c0;
                if (!upright) {
                    const float fx = static_cast<float>(x) - a.x;
                    t_near = (fx + edge_near) * per_x;
                    if (t_near > c1) {  // this column and those after it lie past the clip
                        walked = true;
                        break;
                    }
                    c0 = std::max(c0, t_near);
                    c1 = std::min(c1, (fx + edge_far) * per_x);
                }
                if (c0 <= c1) {
                    float v0 = a.y + d.y * c0, v1 = a.y + d.y * c1;
                    if (v0 > v1) std::swap(v0, v1);
                    const int y0 = std::max(g.y_min, floor_cell(v0 - m));
                    const int y1 = std::min(g.y_max - 1, floor_cell(v1 + m));
                    if (n + count * static_cast<size_t>(std::max(0, y1 - y0 + 1)) > room) break;  // cast first
                    for (size_t i = 0; i < count; ++i) {
                        const GridView& map = *maps[i];
                        b2Fixture* const* cell = map.origin + x + y0 * width;
                        for (int y = y0; y <= y1; ++y, cell += width)
                            if (*cell) batch[n++] = {*cell, map.collider, t_near};
                    }
                }
                if (x == x_end) {
                    walked = true;
                    break;
                }
            }
            for (size_t i = 0; i < n; ++i) {
                if (batch[i].t_near > in.maxFraction) return in.maxFraction;  // past a nearer hit
                if (!cast(*batch[i].collider, *batch[i].fixture)) return 0;
            }
        }
        return in.maxFraction;
    }

    // Every fixture on the plan's mask whose shape may hold the point: visit(collider, fixture).
    template <class Visit>
    void query_point(const QueryPlan& p, b2Vec2 point, Visit&& visit) {
        b2AABB box;
        box.lowerBound = point - b2Vec2(kPointBox, kPointBox);
        box.upperBound = point + b2Vec2(kPointBox, kPointBox);
        if (!p.indexed) {
            WorldBoxQuery<Visit> q(visit, p.mask, p.triggers);
            world.QueryAABB(&q, box);
            return;
        }
        for (size_t from = 0; size_t end : p.group_ends) {
            const GridView& g = *p.grids[from];
            if (!g.walkable) {
                if (!each_cell_in_box(&p.grids[from], end - from, box, 0, visit)) return;
            } else {
                vec2 u = g.units(point);
                int x0, x1, y0, y1;
                g.columns(u.x - kCellSlack, u.x + kCellSlack, x0, x1);
                g.rows(u.y - kCellSlack, u.y + kCellSlack, y0, y1);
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
            TreeBoxQuery<Visit> q{tree, visit, p.mask, p.triggers};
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
            WorldBoxQuery<Visit> q(visit, p.mask, p.triggers);
            world.QueryAABB(&q, box);
            return;
        }
        for (size_t from = 0; size_t end : p.group_ends) {
            if (!each_cell_in_box(&p.grids[from], end - from, box, reach, visit)) return;
            from = end;
        }
        through_trees(p, box, visit);
    }

    // Every fixture on the plan's mask that the ray from p1 to p2 may meet, under Box2D's ray rules.
    template <class Ray>
    void query_ray(const QueryPlan& p, b2Vec2 p1, b2Vec2 p2, Ray& ray) {
        if (!p.indexed) {
            WorldRayQuery<Ray> q(ray, p.mask, p.triggers, 1);
            world.RayCast(&q, p1, p2);
            return;
        }
        b2RayCastInput in;
        in.p1 = p1;
        in.p2 = p2;
        in.maxFraction = 1;
        for (size_t from = 0; size_t end : p.group_ends) {
            in.maxFraction = each_cell_on_ray(&p.grids[from], end - from, in, ray);
            if (in.maxFraction == 0) return;
            from = end;
        }
        through_trees(p, in, ray);
    }

    // The ray through the layers' trees of other shapes, after the tile maps clipped it.
    template <class Ray>
    void through_trees(const QueryPlan& p, b2RayCastInput& in, Ray& ray) {
        for (uint32_t left = p.tree_layers; left; left &= left - 1) {
            const b2DynamicTree& tree = layer_trees[std::countr_zero(left)];
            TreeRayQuery<Ray> q{tree, ray, p.mask, p.triggers, in.maxFraction};
            tree.RayCast(&q, in);
            if (q.stopped) return;
            in.maxFraction = q.clip;
        }
    }

    // ---- fans: many rays from one point ---------------------------------------------------------

    // The tile cells a fan of rays may meet, gathered once for all its rays: per group of maps,
    // column by column, and in a column map by map and row by row, the order of the ray walk.
    // Each keeps its box, widened by a slack, relative to the rays' common start in cell units.
    struct FanCell {
        b2Fixture* fixture;
        Collider* collider;
        float x0, x1, y0, y1;
    };
    struct FanColumn {
        uint32_t begin, end;  // into fan_cells
    };
    struct FanGroup {
        vec2 start;           // the rays' start in the group's cell units
        uint32_t end;         // the end of its columns in fan_columns
    };
    std::vector<FanCell> fan_cells;
    std::vector<FanColumn> fan_columns;
    std::vector<FanGroup> fan_groups;
    std::vector<vec2> fan_dirs;  // the fan's directions, made unit once
    static constexpr float kFanSlack = 0.05f;  // cell units: a ray that comes this near a cell tries it

    // Gathers the cells within reach of a fan from `start` whose rays all lie in the world box
    // [lo, hi]; false when a map of the plan cannot be gathered so (turned, or not laid out by position).
    bool gather_fan(const QueryPlan& p, b2Vec2 start, b2Vec2 lo, b2Vec2 hi) {
        fan_cells.clear();
        fan_columns.clear();
        fan_groups.clear();
        const float s = kFanSlack;
        for (size_t from = 0; size_t end : p.group_ends) {
            const GridView& g = *p.grids[from];
            if (!g.walkable || g.turned) return false;
            const vec2 a = g.units(start), u0 = g.units(lo), u1 = g.units(hi);
            int x0, x1, y0, y1;
            g.columns(std::min(u0.x, u1.x) - s, std::max(u0.x, u1.x) + s, x0, x1);
            g.rows(std::min(u0.y, u1.y) - s, std::max(u0.y, u1.y) + s, y0, y1);
            for (int x = x0; x <= x1; ++x) {
                const uint32_t begin = static_cast<uint32_t>(fan_cells.size());
                const float cx = static_cast<float>(x) - a.x;
                for (size_t k = from; k < end; ++k) {
                    const GridView& m = *p.grids[k];
                    b2Fixture* const* col = m.column(x);
                    for (int y = y0; y <= y1; ++y)
                        if (b2Fixture* f = col[y * m.width]) {
                            const float cy = static_cast<float>(y) - a.y;
                            fan_cells.push_back({f, m.collider, cx - s, cx + 1 + s, cy - s, cy + 1 + s});
                        }
                }
                if (fan_cells.size() > begin) fan_columns.push_back({begin, static_cast<uint32_t>(fan_cells.size())});
            }
            fan_groups.push_back({a, static_cast<uint32_t>(fan_columns.size())});
            from = end;
        }
        return true;
    }

    // query_ray over the gathered cells: every cell the ray can hit, tried in the walk's order,
    // so the same answers.
    template <class Ray>
    void query_fan_ray(const QueryPlan& p, b2Vec2 p1, b2Vec2 p2, Ray& ray) {
        b2RayCastInput in;
        in.p1 = p1;
        in.p2 = p2;
        in.maxFraction = 1;
        for (size_t group = 0, from = 0; group < fan_groups.size(); ++group) {
            const uint32_t first = group == 0 ? 0 : fan_groups[group - 1].end, last = fan_groups[group].end;
            const GridView& g = *p.grids[from];
            from = p.group_ends[group];
            if (first == last) continue;
            const vec2 d = g.units(in.p2) - fan_groups[group].start;
            const vec2 per{d.x == 0 ? 0 : 1 / d.x, d.y == 0 ? 0 : 1 / d.y};
            const bool forward = d.x >= 0;
            for (uint32_t k = 0; k < last - first; ++k) {
                const FanColumn& col = fan_columns[forward ? first + k : last - 1 - k];
                // The stretch [t0, t1] of the ray over the column's widened cells, and the rows it
                // spans there; a cell outside those rows cannot meet the ray.
                const FanCell& head = fan_cells[col.begin];
                float t0 = 0, t1 = in.maxFraction;
                if (d.x != 0) {
                    float ta = head.x0 * per.x, tb = head.x1 * per.x;
                    if (ta > tb) std::swap(ta, tb);
                    if (ta > in.maxFraction) break;  // past a nearer hit: so are the columns after it
                    t0 = std::max(t0, ta);
                    t1 = std::min(t1, tb);
                    if (t0 > t1) continue;
                } else if (head.x0 > 0 || head.x1 < 0) {
                    continue;
                }
                float ya = d.y * t0, yb = d.y * t1;
                if (ya > yb) std::swap(ya, yb);
                for (uint32_t c = col.begin; c < col.end; ++c) {
                    const FanCell& cell = fan_cells[c];
                    if (cell.y0 > yb || cell.y1 < ya) continue;  // a NaN keeps the cell: it is only tried
                    float v = ray.cast(*cell.collider, *cell.fixture, in);
                    if (v >= 0) in.maxFraction = v;
                    if (v == 0) return;
                }
            }
        }
        through_trees(p, in, ray);
    }

    // The answers of the last fans, kept while nothing they could have met changed: a wolf that
    // stands still looks the same ways at the same cells frame after frame. Only fans that meet
    // tile maps alone are kept (what other shapes do is not followed).
    struct FanMemo {
        bool used = false;
        vec2 origin;
        float max_distance = 0;
        uint32_t mask = 0;
        bool triggers = false;
        std::vector<vec2> directions;
        std::vector<const GridView*> grids;  // the plan's maps, and what their answers depended on
        std::vector<GridView> views;
        std::vector<uint64_t> ids, revisions;
        std::vector<RaycastHit> hits;
    };
    std::array<FanMemo, 32> fan_memos;
    size_t next_memo = 0;

    static bool same_view(const GridView& a, const GridView& b) {
        return a.collider == b.collider && a.all == b.all && a.walkable == b.walkable && a.cells == b.cells &&
               a.origin == b.origin && a.x_min == b.x_min && a.y_min == b.y_min && a.x_max == b.x_max &&
               a.y_max == b.y_max && a.width == b.width && a.offset == b.offset && a.per_unit == b.per_unit &&
               a.xf.p.x == b.xf.p.x && a.xf.p.y == b.xf.p.y && a.xf.q.s == b.xf.q.s && a.xf.q.c == b.xf.q.c &&
               a.turned == b.turned;
    }

    // Whether the plan sees exactly the shapes the memo's answers came from.
    static bool memo_current(const FanMemo& m, const QueryPlan& p) {
        if (m.grids.size() != p.grids.size()) return false;
        for (size_t i = 0; i < m.grids.size(); ++i) {
            const GridView& g = *p.grids[i];
            if (m.grids[i] != p.grids[i] || !same_view(m.views[i], g) || m.ids[i] != g.collider->physics_id() ||
                m.revisions[i] != static_cast<const TileMapCollider*>(g.collider)->cells_revision_)
                return false;
        }
        return true;
    }

    static bool memoable(const QueryPlan& p) { return p.indexed && p.tree_layers == 0; }

    // Bit for bit: a ray from -0 is not quite one from +0.
    static bool same_bits(vec2 a, vec2 b) {
        return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
               std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y);
    }

    FanMemo* find_memo(const QueryPlan& p, vec2 origin, std::span<const vec2> dirs, float max_distance) {
        for (FanMemo& m : fan_memos) {
            if (!m.used || !same_bits(m.origin, origin) ||
                std::bit_cast<uint32_t>(m.max_distance) != std::bit_cast<uint32_t>(max_distance) ||
                m.mask != p.mask || m.triggers != p.triggers || m.directions.size() != dirs.size() ||
                !std::equal(dirs.begin(), dirs.end(), m.directions.begin(), same_bits) || !memo_current(m, p))
                continue;
            return &m;
        }
        return nullptr;
    }

    void keep_memo(const QueryPlan& p, vec2 origin, std::span<const vec2> dirs, float max_distance,
                   std::span<const RaycastHit> hits) {
        FanMemo& m = fan_memos[next_memo++ % fan_memos.size()];
        m.used = true;
        m.origin = origin;
        m.max_distance = max_distance;
        m.mask = p.mask;
        m.triggers = p.triggers;
        m.directions.assign(dirs.begin(), dirs.end());
        m.grids.assign(p.grids.begin(), p.grids.end());
        m.views.clear();
        m.ids.clear();
        m.revisions.clear();
        for (const GridView* g : p.grids) {
            m.views.push_back(*g);
            m.ids.push_back(g->collider->physics_id());
            m.revisions.push_back(static_cast<const TileMapCollider*>(g->collider)->cells_revision_);
        }
        m.hits.assign(hits.begin(), hits.end());
    }

    uint32_t filled_layers() const { return filled; }

    // The collider that holds the point, the first registered of several; nullptr for none.
    Collider* inside(const QueryPlan& plan, vec2 point) {
        b2Vec2 p(point.x, point.y);
        Collider* found = nullptr;
        query_point(plan, p, [&](Collider& c, b2Fixture& f) {
            if ((!found || c.physics_id() < found->physics_id()) && f.TestPoint(p)) found = &c;
            return true;
        });
        return found;
    }

    bool overlap_box(const QueryPlan& plan, vec2 center, vec2 half) {
        const vec2 core{std::max(half.x, 0.001f), std::max(half.y, 0.001f)};
        b2PolygonShape shape;
        shape.SetAsBox(core.x, core.y);
        b2Transform xf(b2Vec2(center.x, center.y), b2Rot(0));
        b2AABB box;
        box.lowerBound.Set(center.x - half.x, center.y - half.y);
        box.upperBound.Set(center.x + half.x, center.y + half.y);
        b2AABB core_box;
        core_box.lowerBound.Set(center.x - core.x, center.y - core.y);
        core_box.upperBound.Set(center.x + core.x, center.y + core.y);
        bool hit = false;
        query_box(plan, box, kSkinReach, [&](Collider&, b2Fixture& f) {
            hit = boxes_overlap(core_box, f) ||
                  b2TestOverlap(&shape, 0, f.GetShape(), 0, xf, f.GetBody()->GetTransform());
            return !hit;
        });
        return hit;
    }

    // The nearest hit of a ray that does not start inside a shape.
    // With `fan`, the tile cells are those gathered for the fan the ray belongs to.
    RaycastHit cast(const QueryPlan& plan, vec2 origin, vec2 dir, float max_distance, bool fan = false) {
        RaycastHit out;
        if (max_distance <= 0 || dir.length_squared() == 0) return out;
        NearestRay nearest;
        FixtureRay<NearestRay> ray{nearest};
        b2Vec2 p1(origin.x, origin.y), p2(origin.x + dir.x * max_distance, origin.y + dir.y * max_distance);
        if (fan)
            query_fan_ray(plan, p1, p2, ray);
        else
            query_ray(plan, p1, p2, ray);
        if (!nearest.best) return out;
        out.hit = true;
        out.point = {nearest.best_point.x, nearest.best_point.y};
        out.normal = {nearest.best_normal.x, nearest.best_normal.y};
        out.distance = nearest.best_fraction * max_distance;
        out.collider = nearest.best;
        out.object = &nearest.best->object();
        return out;
    }
};

Physics::Physics(World& world) : impl_(std::make_unique<Impl>()), world_(world) {}
Physics::~Physics() = default;

const LayerTable& Physics::layers() const { return impl_->layers; }
void Physics::set_layers(const LayerTable& table) { impl_->layers = table; }

size_t Physics::body_count() const {
    size_t n = 0;
    for (auto& [id, rec] : impl_->records) n += rec.body != nullptr;
    return n;
}

void Physics::sync() {
    impl_->sync_all(world_.shown_or_hidden());
    impl_->fresh_records = false;
    impl_->index_dirty = true;
}

void Physics::step(double dt) {
    sync();
    impl_->world.Step(static_cast<float>(dt), kVelocityIterations, kPositionIterations);
    for (BodyRecord* rec : impl_->enabled_records) impl_->write_back(*rec);
    impl_->index_dirty = true;
    impl_->collect_contacts();
}

void Physics::layer_changed() { impl_->index_dirty = true; }


void Physics::set_query_index(bool on) { impl_->index_on = on; }

namespace {

// Box2D puts a contact point halfway between the two surfaces, which for a body resting against a
// tile lands on the cell's edge, as often in the empty cell as in the tile's. Each side gets the
// points moved just inside the other shape instead, so the cell of a point is the cell touched.
constexpr float kPointInset = 0.02f;

void deliver(Collider& self, Collider& other, EventKind kind, const std::vector<vec2>& points, vec2 normal) {
    SceneObject& obj = self.object();
    if (!obj.active()) return;
    Collision col{&other.object(), &self, &other, points, normal};
    for (vec2& p : col.points) p += normal * kPointInset;
    // Index loop: a handler may add components.
    for (size_t i = 0; i < obj.components().size(); ++i) {
        if (!obj.active()) return;  // a handler hid the object
        Component* c = obj.components()[i].get();
        if (!c->started()) continue;
        switch (kind) {
            case EventKind::solid_begin: c->on_contact_begin(col); break;
            case EventKind::solid_stay: c->on_contact_stay(col); break;
            case EventKind::solid_end: c->on_contact_end(col); break;
            case EventKind::area_enter: c->on_area_enter(col); break;
            case EventKind::area_exit: c->on_area_exit(col); break;
        }
    }
}

}  // namespace

void Physics::dispatch_contacts() {
    std::vector<ContactEvent> events = std::move(impl_->events);
    impl_->events.clear();
    for (const ContactEvent& e : events) {
        // Handlers may hide or remove objects: each delivery checks that both shapes still exist.
        Collider* a = impl_->live(e.a_id);
        Collider* b = impl_->live(e.b_id);
        if (!a || !b) continue;
        deliver(*a, *b, e.kind, e.points, e.normal);
        a = impl_->live(e.a_id);
        b = impl_->live(e.b_id);
        if (a && b) deliver(*b, *a, e.kind, e.points, -e.normal);
    }
}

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

}  // namespace

RaycastHit Physics::raycast(vec2 origin, vec2 direction, float max_distance, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    ++rays_cast_;
    const QueryPlan& plan = impl_->plan(mask, hit_triggers);
    vec2 dir = direction.normalized();
    // Starting inside a shape is a hit at once, as the game's line-of-sight checks expect.
    if (Collider* c = impl_->inside(plan, origin)) return hit_inside(*c, origin, dir);
    return impl_->cast(plan, origin, dir, max_distance);
}

void Physics::raycasts(vec2 origin, std::span<const vec2> directions, float max_distance, std::span<RaycastHit> hits,
                       uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    const QueryPlan& plan = impl_->plan(mask, hit_triggers);
    Collider* start = impl_->inside(plan, origin);
    const size_t n = std::min(directions.size(), hits.size());
    rays_cast_ += n;
    const bool memo = !start && n > 1 && Impl::memoable(plan);
    if (memo)
        if (const Impl::FanMemo* m = impl_->find_memo(plan, origin, directions.first(n), max_distance)) {
            std::copy(m->hits.begin(), m->hits.end(), hits.begin());
            return;
        }
    std::vector<vec2>& dirs = impl_->fan_dirs;
    dirs.clear();
    for (size_t i = 0; i < n; ++i) dirs.push_back(directions[i].normalized());
    // The rays share their neighbourhood: its tile cells are gathered once, from the box that
    // holds every ray (each lies in the box of its two ends).
    bool fan = false;
    if (!start && plan.indexed && n > 1 && max_distance > 0) {
        b2Vec2 lo(origin.x, origin.y), hi = lo;
        for (const vec2& dir : dirs) {
            b2Vec2 end(origin.x + dir.x * max_distance, origin.y + dir.y * max_distance);
            lo = b2Min(lo, end);
            hi = b2Max(hi, end);
        }
        fan = std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y) &&
              impl_->gather_fan(plan, b2Vec2(origin.x, origin.y), lo, hi);
    }
    if (fan && impl_->fan_cells.empty() && plan.tree_layers == 0) {
        std::fill(hits.begin(), hits.begin() + static_cast<ptrdiff_t>(n), RaycastHit{});  // nothing within reach
    } else {
        for (size_t i = 0; i < n; ++i)
            hits[i] = start ? hit_inside(*start, origin, dirs[i]) : impl_->cast(plan, origin, dirs[i], max_distance, fan);
    }
    if (memo) impl_->keep_memo(plan, origin, directions.first(n), max_distance, hits.first(n));
}

std::vector<Collider*> Physics::overlap_circle(vec2 center, float radius, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    b2CircleShape shape;
    shape.m_radius = std::max(radius, 0.0f);
    b2Transform xf(b2Vec2(center.x, center.y), b2Rot(0));
    b2AABB box;
    box.lowerBound.Set(center.x - radius, center.y - radius);
    box.upperBound.Set(center.x + radius, center.y + radius);
    std::vector<Collider*> out;
    impl_->query_box(impl_->plan(mask, hit_triggers), box, kSkinReach, [&](Collider& c, b2Fixture& f) {
        // A tile map's other cells add nothing once one of them is in.
        if (!out.empty() && out.back() == &c) return true;
        if (b2TestOverlap(&shape, 0, f.GetShape(), 0, xf, f.GetBody()->GetTransform())) out.push_back(&c);
        return true;
    });
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->physics_id() < b->physics_id(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool Physics::overlap_box(vec2 center, vec2 half, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    return impl_->overlap_box(impl_->plan(mask, hit_triggers), center, half);
}

void Physics::overlap_boxes(std::span<const vec2> centers, vec2 half, std::span<bool> hits, uint32_t mask,
                            bool hit_triggers) {
    impl_->sync_shapes();
    const QueryPlan& plan = impl_->plan(mask, hit_triggers);
    for (size_t i = 0; i < centers.size() && i < hits.size(); ++i) hits[i] = impl_->overlap_box(plan, centers[i], half);
}

// ---- registration ------------------------------------------------------------------------------

void Physics::add_collider(Collider& c) {
    c.id_ = ++impl_->next_collider_id;
    impl_->colliders[c.id_] = &c;
    BodyRecord& rec = impl_->record_of(c.object());
    rec.colliders.push_back(&c);
    if (c.follows_tile_map())
        impl_->tile_colliders.push_back({static_cast<TileMapCollider*>(&c), &rec, {}, false});
    else
        ++rec.plain_colliders;
    impl_->fresh_records = true;
    impl_->index_dirty = true;
}

void Physics::remove_collider(Collider& c) {
    auto it = impl_->records.find(c.object().id());
    if (it != impl_->records.end()) {
        BodyRecord& rec = it->second;
        // The collider is being destroyed: its own fixture lists may be gone already.
        if (rec.body) impl_->destroy_fixtures_of(*rec.body, &c);
        if (std::erase(rec.colliders, &c) && !c.follows_tile_map()) --rec.plain_colliders;
    }
    impl_->unindex(c);
    impl_->index_dirty = true;
    impl_->colliders.erase(c.id_);
    std::erase_if(impl_->tile_colliders, [&](const TileEntry& e) { return e.collider == &c; });
    impl_->forget_pairs_of(c.id_);
    c.id_ = 0;
    impl_->drop_if_empty(c.object().id());
}

void Physics::add_body(RigidBody& rb) {
    rb.registered_ = true;
    BodyRecord& rec = impl_->record_of(rb.object());
    rec.rb = &rb;
    if (rec.body) {
        rb.body_ = rec.body;
        impl_->apply_body_settings(rec);
        rb.set_velocity(rb.velocity_);
    }
    impl_->fresh_records = true;
}

void Physics::remove_body(RigidBody& rb) {
    auto it = impl_->records.find(rb.object().id());
    if (it != impl_->records.end()) {
        it->second.rb = nullptr;
        impl_->apply_body_settings(it->second);
    }
    rb.body_ = nullptr;
    rb.registered_ = false;
    impl_->drop_if_empty(rb.object().id());
    impl_->index_dirty = true;
}

void Physics::body_changed(RigidBody& rb) {
    auto it = impl_->records.find(rb.object().id());
    if (it != impl_->records.end()) impl_->apply_body_settings(it->second);
    impl_->index_dirty = true;
}

}  // namespace engine
