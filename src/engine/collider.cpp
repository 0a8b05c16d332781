/*
 * Registers colliders with the physics and keeps one Box2D fixture per circle or box matched to
 * its fields. A sync works out the scaled shape first and compares it with the one last built. A
 * changed shape means a new fixture through build, while a change in the setup alone goes to the
 * existing fixture through apply_setup. The built_ members hold what the fixture was last given,
 * so they must be updated with it.
 */
#include "engine/collider.hpp"

#include <algorithm>
#include <cmath>

#include <box2d/box2d.h>

#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

namespace {
constexpr float kMinExtent = 0.01f;  // Box2D needs shapes a little larger than its slop
}

Collider::~Collider() {
    if (id_ != 0) world().physics().remove_collider(*this);
}

// A non-zero id_ marks a collider the physics already holds, so it is not added twice.
void Collider::on_create() {
    if (id_ == 0) world().physics().add_collider(*this);
}

void Collider::apply_setup(b2Fixture& f, const FixtureSetup& s) {
    if (f.IsSensor() != s.sensor) f.SetSensor(s.sensor);
    // Box2D refilters the fixture's contacts whenever a filter is set, so an equal filter is left
    // alone.
    const b2Filter& cur = f.GetFilterData();
    if (cur.categoryBits != s.category || cur.maskBits != s.mask) {
        b2Filter filter;
        filter.categoryBits = s.category;
        filter.maskBits = s.mask;
        f.SetFilterData(filter);
    }
    f.SetFriction(s.friction);
    f.SetRestitution(s.restitution);
    if (f.GetDensity() != s.density) {
        f.SetDensity(s.density);
        // Box2D does not update the body's mass when a density changes, so it has to be recomputed
        // here.
        f.GetBody()->ResetMassData();
    }
}

b2Fixture* Collider::make_fixture(b2Body& body, const void* shape, const FixtureSetup& s, Collider* owner) {
    b2FixtureDef def;
    def.shape = static_cast<const b2Shape*>(shape);
    def.isSensor = s.sensor;
    def.density = s.density;
    def.friction = s.friction;
    def.restitution = s.restitution;
    def.filter.categoryBits = s.category;
    def.filter.maskBits = s.mask;
    // The fixture carries its collider as user data, which lets code holding a fixture get back to
    // the component.
    def.userData.pointer = reinterpret_cast<uintptr_t>(owner);
    if (owner) ++owner->shapes_built_;
    return body.CreateFixture(&def);
}

// ---- circle ------------------------------------------------------------------------------------

void CircleCollider::sync_fixtures(b2Body& body, const FixtureSetup& s) {
    vec2 center{offset.x * s.scale.x, offset.y * s.scale.y};
    // A circle cannot become an ellipse, so the larger scale wins: radius 0.5 at scale (-2, 1)
    // gives 0.5 * 2 = 1.
    float r = std::max(kMinExtent, radius * std::max(std::abs(s.scale.x), std::abs(s.scale.y)));
    if (fixture_ && center == built_center_ && r == built_radius_) {
        if (!(s == built_)) {
            apply_setup(*fixture_, s);
            built_ = s;
        }
        return;
    }
    build(body, s, center, r);
}

void CircleCollider::build(b2Body& body, const FixtureSetup& s, vec2 center, float r) {
    // The old fixture goes first, as fixture_ is the sole handle kept to it here.
    clear_fixtures(body);
    b2CircleShape shape;
    shape.m_p.Set(center.x, center.y);
    shape.m_radius = r;
    fixture_ = make_fixture(body, &shape, s, this);
    built_center_ = center;
    built_radius_ = r;
    built_ = s;
}

void CircleCollider::clear_fixtures(b2Body& body) {
    if (fixture_) body.DestroyFixture(fixture_);
    fixture_ = nullptr;
}

// ---- box ---------------------------------------------------------------------------------------

void BoxCollider::sync_fixtures(b2Body& body, const FixtureSetup& s) {
    vec2 center{offset.x * s.scale.x, offset.y * s.scale.y};
    // SetAsBox takes half extents, and abs keeps them positive when mirrored: size 3 at scale -2
    // gives 6 / 2 = 3.
    vec2 half{std::max(kMinExtent, std::abs(size.x * s.scale.x) / 2),
              std::max(kMinExtent, std::abs(size.y * s.scale.y) / 2)};
    if (fixture_ && center == built_center_ && half == built_half_) {
        if (!(s == built_)) {
            apply_setup(*fixture_, s);
            built_ = s;
        }
        return;
    }
    build(body, s, center, half);
}

void BoxCollider::build(b2Body& body, const FixtureSetup& s, vec2 center, vec2 half) {
    clear_fixtures(body);
    b2PolygonShape shape;
    shape.SetAsBox(half.x, half.y, b2Vec2(center.x, center.y), 0);
    fixture_ = make_fixture(body, &shape, s, this);
    built_center_ = center;
    built_half_ = half;
    built_ = s;
}

void BoxCollider::clear_fixtures(b2Body& body) {
    if (fixture_) body.DestroyFixture(fixture_);
    fixture_ = nullptr;
}

}  // namespace engine
