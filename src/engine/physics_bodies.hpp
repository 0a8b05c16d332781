#pragma once
// The bodies of the physics world: one Box2D body per object with colliders or a RigidBody, kept
// in line with its object before each step and written back to it after (engine internal, for
// the physics' own files).
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include <box2d/box2d.h>

#include "engine/collider.hpp"
#include "engine/layers.hpp"
#include "engine/math.hpp"
#include "engine/physics.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/transform.hpp"

namespace engine {

namespace physics_detail {

struct BodyRecord {
    SceneObject* object = nullptr;
    RigidBody* rb = nullptr;
    std::vector<Collider*> colliders;
    int plain_colliders = 0;  // colliders that are not tile maps (the query index holds their shapes)
    b2Body* body = nullptr;
    vec3 last_pos;
    float last_angle = 0;
    bool enabled = true;

    // The world matrix's turn in degrees, worked out again only when its linear part changed (an
    // arc tangent on every sync of every body otherwise; most bodies never turn).
    float turn_of(const Affine& m) {
        const std::array<uint32_t, 4> key{std::bit_cast<uint32_t>(m.a), std::bit_cast<uint32_t>(m.b),
                                          std::bit_cast<uint32_t>(m.c), std::bit_cast<uint32_t>(m.d)};
        if (!turn_known || key != turn_key) {
            turn = m.rotation_degrees();
            turn_key = key;
            turn_known = true;
        }
        return turn;
    }
    std::array<uint32_t, 4> turn_key{};
    float turn = 0;
    bool turn_known = false;

    // The object's world placement as of the last sync (the transform clock's tick then): while
    // neither it nor a parent moved, the walk up the parents is not made again.
    uint64_t placed_at = 0;
    bool placed = false;
    vec2 world_scale;
};

inline int clamp_layer(int layer) { return std::clamp(layer, 0, LayerTable::count - 1); }

inline Collider* owner_of(b2Fixture* f) { return reinterpret_cast<Collider*>(f->GetUserData().pointer); }

}  // namespace physics_detail

struct Physics::Bodies {
    using BodyRecord = physics_detail::BodyRecord;

    b2World world{b2Vec2(0, 0)};
    LayerTable layers = LayerTable::defaults();
    std::map<uint64_t, BodyRecord> records;  // by object id: a stable order for the sync
    std::unordered_map<uint64_t, Collider*> colliders;
    uint64_t next_collider_id = 0;
    bool fresh_records = false;

    // Sleeping bodies would miss static shapes moved or shown next to them.
    Bodies() { world.SetAllowSleeping(false); }

    BodyRecord& record_of(SceneObject& obj);

    // The records in the map's order (by object id), as a plain list: the syncs of every step walk
    // it, and most records are those of hidden pooled objects.
    std::vector<BodyRecord*> ordered;
    bool ordered_stale = false;
    const std::vector<BodyRecord*>& in_order();

    // Those of them with an enabled body, in the same order. A sync looks at the disabled ones
    // only when some object was shown or hidden since the last (they stay as they are otherwise),
    // and the steps after a sync write back the enabled ones only.
    std::vector<BodyRecord*> enabled_records;
    bool enabled_stale = true;
    // Those of them that a step can move (a RigidBody not static), in the same order: the write
    // backs after a step. Made again from the list above when it is, or when a RigidBody came,
    // went or changed its type (a body's type follows its RigidBody's at every change).
    std::vector<BodyRecord*> moving_records;
    bool moving_stale = true;
    const std::vector<BodyRecord*>& moving();
    uint64_t synced_at = 0;  // the world's count of objects shown or hidden at the last full sync

    // Moves whenever a record may have come into or gone out of the query index's trees or changed
    // its layer there: the lists above rebuilt, a body made, shown or hidden, a circle or box
    // collider added or removed, an object's layer changed.
    uint64_t roster = 0;

    void sync_all(uint64_t shown_or_hidden);

    FixtureSetup setup_for(const BodyRecord& rec, const Collider& c) const {
        return setup_for(rec, c, rec.object->world_matrix().scale());
    }
    FixtureSetup setup_for(const BodyRecord& rec, const Collider& c, vec2 world_scale) const;

    void ensure_body(BodyRecord& rec);
    void apply_body_settings(BodyRecord& rec);
    void sync_record(BodyRecord& rec);
    // The body where its object is (position and turn), and the object's world scale kept.
    void place_body(BodyRecord& rec);
    void write_back(BodyRecord& rec);

    Collider* live(uint64_t id) const {
        auto it = colliders.find(id);
        return it == colliders.end() ? nullptr : it->second;
    }

    void destroy_fixtures_of(b2Body& body, const Collider* c);
    void drop_if_empty(uint64_t object_id);
};

}  // namespace engine
