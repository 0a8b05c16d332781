#include "engine/physics.hpp"

#include <algorithm>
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

bool passes(b2Fixture* f, uint32_t mask, bool hit_triggers) {
    Collider* c = owner_of(f);
    if (!c || !c->enabled) return false;
    const SceneObject& o = c->object();
    if (!o.active()) return false;
    if (!((mask >> clamp_layer(o.layer())) & 1u)) return false;
    return hit_triggers || !c->is_trigger;
}

// Fixtures on the mask whose shapes overlap a query shape.
class OverlapQuery : public b2QueryCallback {
public:
    OverlapQuery(const b2Shape& shape, const b2Transform& xf, uint32_t mask, bool triggers, bool first_only)
        : shape_(shape), xf_(xf), mask_(mask), triggers_(triggers), first_only_(first_only) {}
    bool ReportFixture(b2Fixture* f) override {
        if (!passes(f, mask_, triggers_)) return true;
        if (!b2TestOverlap(&shape_, 0, f->GetShape(), 0, xf_, f->GetBody()->GetTransform())) return true;
        hits.push_back(owner_of(f));
        return !first_only_;
    }
    std::vector<Collider*> hits;

private:
    const b2Shape& shape_;
    b2Transform xf_;
    uint32_t mask_;
    bool triggers_, first_only_;
};

class PointQuery : public b2QueryCallback {
public:
    PointQuery(b2Vec2 p, uint32_t mask, bool triggers) : p_(p), mask_(mask), triggers_(triggers) {}
    bool ReportFixture(b2Fixture* f) override {
        if (passes(f, mask_, triggers_) && f->TestPoint(p_)) {
            Collider* c = owner_of(f);
            if (!best || c->physics_id() < best->physics_id()) best = c;
        }
        return true;
    }
    Collider* best = nullptr;

private:
    b2Vec2 p_;
    uint32_t mask_;
    bool triggers_;
};

class NearestRay : public b2RayCastCallback {
public:
    NearestRay(uint32_t mask, bool triggers) : mask_(mask), triggers_(triggers) {}
    float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        if (!passes(f, mask_, triggers_)) return -1;  // look through it
        if (fraction < best_fraction || (fraction == best_fraction && owner_of(f)->physics_id() < best->physics_id())) {
            best = owner_of(f);
            best_fraction = fraction;
            best_point = point;
            best_normal = normal;
        }
        return fraction;  // only nearer hits from now on
    }
    Collider* best = nullptr;
    float best_fraction = 2;
    b2Vec2 best_point, best_normal;

private:
    uint32_t mask_;
    bool triggers_;
};

}  // namespace

struct Physics::Impl {
    b2World world{b2Vec2(0, 0)};
    LayerTable layers = LayerTable::defaults();
    std::map<uint64_t, BodyRecord> records;  // by object id: a stable order for the sync
    std::unordered_map<uint64_t, Collider*> colliders;
    std::vector<TileMapCollider*> tile_colliders;
    uint64_t next_collider_id = 0;
    bool fresh_records = false;
    std::map<PairKey, PairState> touching;
    std::vector<ContactEvent> events;

    // Sleeping bodies would miss static shapes moved or shown next to them.
    Impl() { world.SetAllowSleeping(false); }

    BodyRecord& record_of(SceneObject& obj) {
        BodyRecord& rec = records[obj.id()];
        rec.object = &obj;
        return rec;
    }

    FixtureSetup setup_for(const BodyRecord& rec, const Collider& c) const {
        FixtureSetup s;
        s.scale = rec.object->world_matrix().scale();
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
        float angle = rec.object->rotation_z();
        if (p.x != rec.last_pos.x || p.y != rec.last_pos.y || angle != rec.last_angle) {
            rec.body->SetTransform(b2Vec2(p.x, p.y), angle * deg_to_rad);
            rec.last_pos = p;
            rec.last_angle = angle;
        }
        apply_body_settings(rec);
        for (Collider* c : rec.colliders) {
            if (c->enabled)
                c->sync_fixtures(*rec.body, setup_for(rec, *c));
            else
                c->clear_fixtures(*rec.body);
        }
    }

    // New records and tile maps that changed, so that queries see them at once.
    void sync_shapes() {
        if (fresh_records) {
            fresh_records = false;
            for (auto& [id, rec] : records)
                if (!rec.body) sync_record(rec);
        }
        for (TileMapCollider* t : tile_colliders) {
            if (!t->enabled || !t->map_changed()) continue;
            BodyRecord& rec = record_of(t->object());
            if (!rec.body || !rec.enabled) continue;
            t->sync_fixtures(*rec.body, setup_for(rec, *t));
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
    for (auto& [id, rec] : impl_->records) impl_->sync_record(rec);
    impl_->fresh_records = false;
}

void Physics::step(double dt) {
    (void)world_;
    sync();
    impl_->world.Step(static_cast<float>(dt), kVelocityIterations, kPositionIterations);
    for (auto& [id, rec] : impl_->records) impl_->write_back(rec);
    impl_->collect_contacts();
}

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

RaycastHit Physics::raycast(vec2 origin, vec2 direction, float max_distance, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    RaycastHit out;
    vec2 dir = direction.normalized();
    b2Vec2 p1(origin.x, origin.y);

    // Starting inside a shape is a hit at once, as the game's line-of-sight checks expect.
    PointQuery inside(p1, mask, hit_triggers);
    b2AABB box;
    box.lowerBound = p1 - b2Vec2(0.001f, 0.001f);
    box.upperBound = p1 + b2Vec2(0.001f, 0.001f);
    impl_->world.QueryAABB(&inside, box);
    if (inside.best) {
        out.hit = true;
        out.point = origin;
        out.normal = -dir;
        out.distance = 0;
        out.collider = inside.best;
        out.object = &inside.best->object();
        return out;
    }
    if (max_distance <= 0 || dir.length_squared() == 0) return out;

    NearestRay ray(mask, hit_triggers);
    b2Vec2 p2(origin.x + dir.x * max_distance, origin.y + dir.y * max_distance);
    impl_->world.RayCast(&ray, p1, p2);
    if (!ray.best) return out;
    out.hit = true;
    out.point = {ray.best_point.x, ray.best_point.y};
    out.normal = {ray.best_normal.x, ray.best_normal.y};
    out.distance = ray.best_fraction * max_distance;
    out.collider = ray.best;
    out.object = &ray.best->object();
    return out;
}

std::vector<Collider*> Physics::overlap_circle(vec2 center, float radius, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    b2CircleShape shape;
    shape.m_radius = std::max(radius, 0.0f);
    b2Transform xf(b2Vec2(center.x, center.y), b2Rot(0));
    OverlapQuery q(shape, xf, mask, hit_triggers, false);
    b2AABB box;
    box.lowerBound.Set(center.x - radius, center.y - radius);
    box.upperBound.Set(center.x + radius, center.y + radius);
    impl_->world.QueryAABB(&q, box);
    std::vector<Collider*> out = std::move(q.hits);
    std::sort(out.begin(), out.end(), [](Collider* a, Collider* b) { return a->physics_id() < b->physics_id(); });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool Physics::overlap_box(vec2 center, vec2 half, uint32_t mask, bool hit_triggers) {
    impl_->sync_shapes();
    b2PolygonShape shape;
    shape.SetAsBox(std::max(half.x, 0.001f), std::max(half.y, 0.001f));
    b2Transform xf(b2Vec2(center.x, center.y), b2Rot(0));
    OverlapQuery q(shape, xf, mask, hit_triggers, true);
    b2AABB box;
    box.lowerBound.Set(center.x - half.x, center.y - half.y);
    box.upperBound.Set(center.x + half.x, center.y + half.y);
    impl_->world.QueryAABB(&q, box);
    return !q.hits.empty();
}

// ---- registration ------------------------------------------------------------------------------

void Physics::add_collider(Collider& c) {
    c.id_ = ++impl_->next_collider_id;
    impl_->colliders[c.id_] = &c;
    impl_->record_of(c.object()).colliders.push_back(&c);
    if (c.follows_tile_map()) impl_->tile_colliders.push_back(static_cast<TileMapCollider*>(&c));
    impl_->fresh_records = true;
}

void Physics::remove_collider(Collider& c) {
    auto it = impl_->records.find(c.object().id());
    if (it != impl_->records.end()) {
        BodyRecord& rec = it->second;
        // The collider is being destroyed: its own fixture lists may be gone already.
        if (rec.body) impl_->destroy_fixtures_of(*rec.body, &c);
        std::erase(rec.colliders, &c);
    }
    impl_->colliders.erase(c.id_);
    std::erase(impl_->tile_colliders, &c);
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
}

void Physics::body_changed(RigidBody& rb) {
    auto it = impl_->records.find(rb.object().id());
    if (it != impl_->records.end()) impl_->apply_body_settings(it->second);
}

}  // namespace engine
