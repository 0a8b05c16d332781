#include "engine/physics_bodies.hpp"

#include <cmath>

namespace engine {

using namespace physics_detail;

namespace {

b2BodyType to_b2(const RigidBody* rb) {
    if (!rb) return b2_staticBody;
    switch (rb->type()) {
        case BodyType::dynamic: return b2_dynamicBody;
        case BodyType::kinematic: return b2_kinematicBody;
        case BodyType::static_body: break;
    }
    return b2_staticBody;
}

}  // namespace

Physics::Bodies::BodyRecord& Physics::Bodies::record_of(SceneObject& obj) {
    auto [it, fresh] = records.try_emplace(obj.id());
    if (fresh) ordered_stale = true;
    it->second.object = &obj;
    return it->second;
}

const std::vector<Physics::Bodies::BodyRecord*>& Physics::Bodies::in_order() {
    if (ordered_stale) {
        ordered.clear();
        for (auto& [id, rec] : records) ordered.push_back(&rec);
        ordered_stale = false;
        enabled_stale = true;
        ++roster;
    }
    return ordered;
}

void Physics::Bodies::sync_all(uint64_t shown_or_hidden) {
    const auto& all = in_order();
    if (enabled_stale || shown_or_hidden != synced_at) {
        for (BodyRecord* rec : all) sync_record(*rec);
        enabled_records.clear();
        for (BodyRecord* rec : all)
            if (rec->body && rec->enabled) enabled_records.push_back(rec);
        enabled_stale = false;
        moving_stale = true;
        synced_at = shown_or_hidden;
        ++roster;
    } else {
        for (BodyRecord* rec : enabled_records) sync_record(*rec);
    }
}

const std::vector<Physics::Bodies::BodyRecord*>& Physics::Bodies::moving() {
    if (moving_stale) {
        moving_records.clear();
        for (BodyRecord* rec : enabled_records)
            if (rec->rb && rec->rb->type() != BodyType::static_body) moving_records.push_back(rec);
        moving_stale = false;
    }
    return moving_records;
}

FixtureSetup Physics::Bodies::setup_for(const BodyRecord& rec, const Collider& c, vec2 world_scale) const {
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

void Physics::Bodies::ensure_body(BodyRecord& rec) {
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
    ++roster;
    if (rec.rb) {
        rec.rb->body_ = rec.body;
        rec.rb->set_velocity(rec.rb->velocity_);
    }
}

void Physics::Bodies::apply_body_settings(BodyRecord& rec) {
    if (!rec.body) return;
    b2BodyType type = to_b2(rec.rb);
    if (rec.body->GetType() != type) {
        rec.body->SetType(type);
        moving_stale = true;
    }
    bool fixed = rec.rb ? rec.rb->constraints() != Constraints::none : true;
    if (rec.body->IsFixedRotation() != fixed) rec.body->SetFixedRotation(fixed);
    if (rec.rb && rec.rb->constraints() == Constraints::freeze_all) {
        rec.body->SetLinearVelocity(b2Vec2(0, 0));
        rec.body->SetAngularVelocity(0);
    }
}

void Physics::Bodies::sync_record(BodyRecord& rec) {
    ensure_body(rec);
    bool active = rec.object->active();
    if (active != rec.enabled) {
        rec.body->SetEnabled(active);
        rec.enabled = active;
        ++roster;
    }
    if (!active) return;
    // Unmoved since the last sync, the object is where its body was put then (a write back that
    // moves the body moves the object too, so that counts as a move).
    if (!rec.placed || rec.object->moved_since(rec.placed_at)) {
        rec.placed_at = SceneObject::transform_clock();
        rec.placed = true;
        place_body(rec);
    }
    // The body's type and rotation lock follow its RigidBody at each change (add_body, remove_body,
    // body_changed, a new body): what each step needs again is a pinned body's stop.
    if (rec.rb && rec.rb->constraints() == Constraints::freeze_all) {
        rec.body->SetLinearVelocity(b2Vec2(0, 0));
        rec.body->SetAngularVelocity(0);
    }
    for (Collider* c : rec.colliders) {
        if (c->enabled) c->sync_fixtures(*rec.body, setup_for(rec, *c, rec.world_scale));
        else c->clear_fixtures(*rec.body);
    }
}

void Physics::Bodies::place_body(BodyRecord& rec) {
    vec3 p = rec.object->position();
    // The turn and the scale from one walk up the parents (rotation_z() is this matrix's turn).
    const Affine world_m = rec.object->world_matrix();
    float angle = rec.turn_of(world_m);
    if (p.x != rec.last_pos.x || p.y != rec.last_pos.y || angle != rec.last_angle) {
        rec.body->SetTransform(b2Vec2(p.x, p.y), angle * deg_to_rad);
        rec.last_pos = p;
        rec.last_angle = angle;
    }
    rec.world_scale = world_m.scale();
}

void Physics::Bodies::write_back(BodyRecord& rec) {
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
    // Placed by the sync and unmoved since (no game code runs during the step), the object moved
    // only by this write back: see below.
    const bool placed = rec.placed && !rec.object->moved_since(rec.placed_at);
    rec.object->set_position({p.x, p.y, rec.object->position().z});
    if (turns) rec.object->set_rotation_z(angle);
    // Read back what the object holds, so that float rounding is not taken for a move by code.
    rec.last_pos = rec.object->position();
    // A body that does not turn leaves the object's turn as it was, and last_angle is that turn
    // already: the sync before this step placed the body (last_angle = the turn then), or found
    // the object unmoved since it last did.
    if (turns) rec.last_angle = rec.object->rotation_z();
    // A move alone leaves the object's turn and scale as they were, and its position is last_pos:
    // placing the body again at the next sync would change nothing, so it counts as placed now
    // (not with a NaN, which that placing would hand to the body again).
    else if (placed && !std::isnan(rec.last_pos.x) && !std::isnan(rec.last_pos.y) && !std::isnan(rec.last_angle))
        rec.placed_at = SceneObject::transform_clock();
    if (rec.last_pos.x != p.x || rec.last_pos.y != p.y) {
        rec.body->SetTransform(b2Vec2(rec.last_pos.x, rec.last_pos.y), rec.last_angle * deg_to_rad);
    }
}

void Physics::Bodies::destroy_fixtures_of(b2Body& body, const Collider* c) {
    for (b2Fixture* f = body.GetFixtureList(); f;) {
        b2Fixture* next = f->GetNext();
        if (owner_of(f) == c) body.DestroyFixture(f);
        f = next;
    }
}

void Physics::Bodies::drop_if_empty(uint64_t object_id) {
    auto it = records.find(object_id);
    if (it == records.end() || it->second.rb || !it->second.colliders.empty()) return;
    if (it->second.body) world.DestroyBody(it->second.body);
    records.erase(it);
    ordered_stale = true;
    ++roster;
}

}  // namespace engine
