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
    // The touching contacts by pair, each pair's in the contact list's order: a pair's first
    // contact names its sides and its normal, its solid ones give their points in that order.
    found.clear();
    uint32_t order = 0;
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching() || !c->IsEnabled()) continue;
        Collider* ca = owner_of(c->GetFixtureA());
        Collider* cb = owner_of(c->GetFixtureB());
        if (!ca || !cb || ca == cb) continue;
        const bool flip = ca->physics_id() > cb->physics_id();
        found.push_back({{std::min(ca->physics_id(), cb->physics_id()), std::max(ca->physics_id(), cb->physics_id())},
                         order++,
                         c,
                         flip});
    }
    // Sorted as (key, order) pairs of 16 bytes rather than whole contacts: the pair's key in one
    // number while collider ids fit in 32 bits (they count up from 1), by the full key otherwise.
    by_pair.clear();
    bool ranked = true;
    for (const TouchingContact& t : found) {
        ranked = ranked && t.key.b <= UINT32_MAX;  // a < b
        by_pair.push_back({t.key.a << 32 | (t.key.b & UINT32_MAX), t.order});
    }
    if (ranked) {
        std::sort(by_pair.begin(), by_pair.end(), [](const RankedContact& x, const RankedContact& y) {
            return x.rank < y.rank || (x.rank == y.rank && x.order < y.order);
        });
    } else {
        std::sort(by_pair.begin(), by_pair.end(), [&](const RankedContact& x, const RankedContact& y) {
            const PairKey& kx = found[x.order].key;
            const PairKey& ky = found[y.order].key;
            return kx < ky || (kx == ky && x.order < y.order);
        });
    }
    next.clear();
    for (size_t i = 0; i < by_pair.size(); ++i) {
        const TouchingContact& t = found[by_pair[i].order];  // found is in list order
        b2Fixture* fa = t.contact->GetFixtureA();
        b2Fixture* fb = t.contact->GetFixtureB();
        const bool fresh = i == 0 || !(found[by_pair[i - 1].order].key == t.key);
        const bool solid = !fa->IsSensor() && !fb->IsSensor();
        if (fresh) {
            Collider* ca = owner_of(fa);
            Collider* cb = owner_of(fb);
            PairState& st = next.emplace_back();
            st.key = t.key;
            st.a = t.flip ? cb : ca;
            st.b = t.flip ? ca : cb;
            st.solid = solid;
        }
        if (!solid) continue;
        PairState& st = next.back();
        b2WorldManifold wm;
        t.contact->GetWorldManifold(&wm);
        int n = t.contact->GetManifold()->pointCount;
        for (int k = 0; k < n; ++k) st.points.push_back({wm.points[k].x, wm.points[k].y});
        if (fresh) st.normal = t.flip ? vec2{-wm.normal.x, -wm.normal.y} : vec2{wm.normal.x, wm.normal.y};
    }
    // Both lists are in key order: what ended first, then what began or stayed, each by key.
    for (size_t i = 0, j = 0; i < touching.size(); ++i) {
        const PairState& old = touching[i];
        while (j < next.size() && next[j].key < old.key) ++j;
        if (j == next.size() || !(next[j].key == old.key) || next[j].solid != old.solid)
            events.push_back(
                {old.solid ? EventKind::solid_end : EventKind::area_exit, old.key.a, old.key.b, {}, old.normal});
    }
    for (size_t i = 0, j = 0; i < next.size(); ++i) {
        const PairState& cur = next[i];
        while (j < touching.size() && touching[j].key < cur.key) ++j;
        bool began = j == touching.size() || !(touching[j].key == cur.key) || touching[j].solid != cur.solid;
        if (began)
            events.push_back({cur.solid ? EventKind::solid_begin : EventKind::area_enter, cur.key.a, cur.key.b,
                              cur.points, cur.normal});
        else if (cur.solid) events.push_back({EventKind::solid_stay, cur.key.a, cur.key.b, cur.points, cur.normal});
    }
    std::swap(touching, next);
}

void Physics::Contacts::forget_pairs_of(uint64_t id) {
    std::erase_if(touching, [&](const PairState& p) { return p.key.a == id || p.key.b == id; });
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
