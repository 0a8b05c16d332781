#include "engine/physics_contacts.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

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

void physics_detail::sort_ranked(std::vector<RankedContact>& list, std::vector<RankedContact>& room) {
    const size_t n = list.size();
    // A list of a few hundred sorts quicker by comparing (each pass below has 256 counts to make
    // and walks the list twice): the byte passes pay from a crowd of some thousand wolves on.
    if (n < 512) {
        std::sort(list.begin(), list.end(), [](const RankedContact& x, const RankedContact& y) {
            return x.rank < y.rank || (x.rank == y.rank && x.order < y.order);
        });
        return;
    }
    uint64_t any = 0, every = ~uint64_t{0};
    for (const RankedContact& r : list) {
        any |= r.rank;
        every &= r.rank;
    }
    // A pass over a byte that every rank shares would move nothing.
    const uint64_t differ = any ^ every;
    std::array<unsigned, 8> shifts;
    size_t passes = 0;
    for (unsigned shift = 0; shift < 64; shift += 8)
        if ((differ >> shift) & 0xFF) shifts[passes++] = shift;
    // Every pass's counts from one read of the list, then each pass's first places.
    std::array<std::array<uint32_t, 256>, 8> start;
    for (size_t p = 0; p < passes; ++p) start[p].fill(0);
    for (const RankedContact& r : list)
        for (size_t p = 0; p < passes; ++p) ++start[p][(r.rank >> shifts[p]) & 0xFF];
    room.resize(n);
    for (size_t p = 0; p < passes; ++p) {
        uint32_t sum = 0;
        for (uint32_t& s : start[p]) sum += std::exchange(s, sum);
        for (const RankedContact& r : list) room[start[p][(r.rank >> shifts[p]) & 0xFF]++] = r;
        list.swap(room);
    }
}

void Physics::Contacts::collect(b2World& world) {
    // The touching contacts by pair, each pair's in the contact list's order: a pair's first
    // contact names its sides and its normal, its solid ones give their points in that order.
    found.clear();
    uint32_t order = 0;
    uint64_t widest = 0;  // the largest of the pairs' larger ids
    for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
        if (!c->IsTouching() || !c->IsEnabled()) continue;
        Collider* ca = owner_of(c->GetFixtureA());
        Collider* cb = owner_of(c->GetFixtureB());
        if (!ca || !cb || ca == cb) continue;
        const bool flip = ca->physics_id() > cb->physics_id();
        widest = std::max(widest, std::max(ca->physics_id(), cb->physics_id()));
        found.push_back({{std::min(ca->physics_id(), cb->physics_id()), std::max(ca->physics_id(), cb->physics_id())},
                         order++,
                         c,
                         flip});
    }
    // Sorted as (key, order) pairs of 16 bytes rather than whole contacts: the pair's key in one
    // number while collider ids fit in 32 bits (they count up from 1), by the full key otherwise.
    // The ids are packed as tight as the largest allows, so that the rank has few bytes to sort by.
    by_pair.clear();
    const bool ranked = widest <= UINT32_MAX;
    const int width = std::bit_width(widest);  // a < b <= widest
    for (const TouchingContact& t : found) by_pair.push_back({ranked ? t.key.a << width | t.key.b : 0, t.order});
    if (ranked) {
        sort_ranked(by_pair, by_pair_room);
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
        PairState& cur = next[i];
        while (j < touching.size() && touching[j].key < cur.key) ++j;
        bool began = j == touching.size() || !(touching[j].key == cur.key) || touching[j].solid != cur.solid;
        if (began)
            events.push_back({cur.solid ? EventKind::solid_begin : EventKind::area_enter, cur.key.a, cur.key.b,
                              std::move(cur.points), cur.normal});
        else if (cur.solid)
            events.push_back({EventKind::solid_stay, cur.key.a, cur.key.b, std::move(cur.points), cur.normal});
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
