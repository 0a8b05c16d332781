#pragma once
#include <cstdint>

#include "engine/component.hpp"
#include "engine/math.hpp"

class b2Body;
class b2Fixture;

namespace engine {

// What every fixture of a collider gets from its object at a sync.
struct FixtureSetup {
    vec2 scale{1, 1};        // the object's world scale (x negative when mirrored)
    uint16_t category = 1;   // 1 << the object's layer
    uint16_t mask = 0xFFFF;  // that layer's row of the collision matrix
    bool sensor = false;
    float density = 1, friction = 0, restitution = 0;
    bool operator==(const FixtureSetup&) const = default;
};

// A shape of its object's body. Fields may change at any time; the body follows at the next step.
// A trigger is an area: it reports on_area_enter/exit and pushes nothing.
class Collider : public Component {
public:
    ~Collider() override;
    void on_create() override;

    bool is_trigger = false;
    bool enabled = true;
    vec2 offset;  // centre from the object's position, in the object's units
    float density = 1, friction = 0, restitution = 0;

    uint64_t physics_id() const { return id_; }

protected:
    friend class Physics;
    // Brings this collider's fixtures on `body` in line with its fields.
    virtual void sync_fixtures(b2Body& body, const FixtureSetup& setup) = 0;
    virtual void clear_fixtures(b2Body& body) = 0;
    virtual bool follows_tile_map() const { return false; }

    static b2Fixture* make_fixture(b2Body& body, const void* shape, const FixtureSetup& setup, Collider* owner);
    static void apply_setup(b2Fixture& f, const FixtureSetup& setup);

private:
    uint64_t id_ = 0;
    // Where the physics queries keep this collider's shape (a tile map's cells have their own grid).
    struct QuerySlot {
        int proxy = -1;  // in the tree of `layer`, -1 when not held
        int layer = -1;
        b2Fixture* fixture = nullptr;
        uint64_t stamp = 0;  // the trees' refresh that last saw the shape
        bool listed = false;
        float box[4] = {};   // the box last handed to the tree (lower x, y, upper x, y)
        float xf[4] = {};    // the body's place and turn then (p.x, p.y, q.s, q.c)
        uint64_t built = 0;  // shapes_built_ then
        int flags = -1;      // what the queries asked of this collider's fields last (-1: never)
    } query_;
    // Counts the fixtures made for this collider: a new one may take the memory of the last.
    uint64_t shapes_built_ = 0;
};

class CircleCollider : public Collider {
public:
    explicit CircleCollider(float radius = 0.5f) : radius(radius) {}
    float radius;

protected:
    void sync_fixtures(b2Body& body, const FixtureSetup& setup) override;
    void clear_fixtures(b2Body& body) override;

private:
    // A new fixture in place of the last (kept apart from the check above, which most syncs end in).
    void build(b2Body& body, const FixtureSetup& setup, vec2 center, float r);
    b2Fixture* fixture_ = nullptr;
    vec2 built_center_;
    float built_radius_ = 0;
    FixtureSetup built_;
};

class BoxCollider : public Collider {
public:
    explicit BoxCollider(vec2 size = {1, 1}) : size(size) {}
    vec2 size;

protected:
    void sync_fixtures(b2Body& body, const FixtureSetup& setup) override;
    void clear_fixtures(b2Body& body) override;

private:
    void build(b2Body& body, const FixtureSetup& setup, vec2 center, vec2 half);
    b2Fixture* fixture_ = nullptr;
    vec2 built_center_, built_half_;
    FixtureSetup built_;
};

}  // namespace engine
