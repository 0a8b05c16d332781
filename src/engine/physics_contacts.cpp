#include "engine/physics_contacts.hpp"

#include <algorithm>

#include <box2d/box2d.h>

#include "engine/collision.hpp"
#include "engine/component.hpp"
#include "engine/physics_bodies.hpp"

namespace engine {

using namespace physics_detail;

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

void Physics::Contacts::collect(b2World& world) {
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
            events.push_back(
                {cur.solid ? EventKind::solid_begin : EventKind::area_enter, key.a, key.b, cur.points, cur.normal});
        else if (cur.solid) events.push_back({EventKind::solid_stay, key.a, key.b, cur.points, cur.normal});
    }
    touching = std::move(now);
}

void Physics::Contacts::forget_pairs_of(uint64_t id) {
    std::erase_if(touching, [&](const auto& kv) { return kv.first.a == id || kv.first.b == id; });
}

void Physics::Contacts::dispatch(const Bodies& bodies) {
    std::vector<ContactEvent> events = std::move(this->events);
    this->events.clear();
    for (const ContactEvent& e : events) {
        // Handlers may hide or remove objects: each delivery checks that both shapes still exist.
        Collider* a = bodies.live(e.a_id);
        Collider* b = bodies.live(e.b_id);
        if (!a || !b) continue;
        deliver(*a, *b, e.kind, e.points, e.normal);
        a = bodies.live(e.a_id);
        b = bodies.live(e.b_id);
        if (a && b) deliver(*b, *a, e.kind, e.points, -e.normal);
    }
}

}  // namespace engine
