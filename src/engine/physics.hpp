#pragma once
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/layers.hpp"
#include "engine/math.hpp"

class b2World;

namespace engine {

class World;
class SceneObject;
class Collider;
class RigidBody;
class TileMapCollider;

// The nearest shape that a ray meets.
struct RaycastHit {
    bool hit = false;
    vec2 point;
    vec2 normal;
    float distance = 0;
    SceneObject* object = nullptr;
    Collider* collider = nullptr;
    explicit operator bool() const { return hit; }
};

// 2D physics of the world's bodies and shapes, on Box2D. One world unit is one tile and one Box2D
// metre: the actors are 0.3 to 3 units across, which is where Box2D is at its best, so no scaling.
//
// Each object with colliders or a RigidBody has one body; colliders without a RigidBody on their
// object make a static body. Before a step, bodies follow their objects (shown/hidden, moved by
// code, shapes edited); after it, objects follow their dynamic and kinematic bodies.
//
// Contacts are worked out after each step by comparing the touching pairs of shapes with those of
// the step before, so the reports never come from inside Box2D. A pair is two colliders (a tile
// map's cells count as one collider), solid when neither is a trigger, an area otherwise. Box2D
// makes contacts only where a dynamic body takes part: a kinematic or static body meets dynamic
// ones only. Each side's contact points lie just inside the other shape (0.02 units past its
// surface), so the cell of a point touching a tile map is the tile's own cell.
//
// Switching a collider between solid and area while it overlaps ends the old kind of contact and
// begins the new one at the next step, end first: a solid contact ends and an area enter follows,
// or an area exit and then a solid begin with its points. Hiding an object disables its body: its
// contacts end (reported to the objects still shown); showing it brings the body back. Removing a
// collider reports nothing about its contacts: no report may name an object that is gone.
class Physics {
public:
    explicit Physics(World& world);
    ~Physics();
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // One fixed step: objects to bodies, the Box2D step, bodies to objects, contacts queued.
    void step(double dt);
    // Hands the queued contact reports to the components, outside any physics callback.
    void dispatch_contacts();
    // Brings every body in line with its object now (done before each step; a navigation scan
    // calls it so that it sees objects where the game put them this frame).
    void sync();

    // Layers and the collision matrix.
    const LayerTable& layers() const;
    void set_layers(const LayerTable& table);
    uint32_t mask(std::initializer_list<std::string_view> layer_names) const { return layers().mask(layer_names); }

    // Queries see shapes as of the last step, except tile map shapes, which follow the map at once.
    // A ray that starts inside a shape hits it at distance 0. Triggers count unless told otherwise.
    RaycastHit raycast(vec2 origin, vec2 direction, float max_distance, uint32_t layer_mask = LayerTable::all,
                       bool hit_triggers = true);
    // Rays from one origin, each as raycast() would cast it, into hits[i] (a wolf's sight cone
    // looks 21 ways at once: the work they share is done once).
    void raycasts(vec2 origin, std::span<const vec2> directions, float max_distance, std::span<RaycastHit> hits,
                  uint32_t layer_mask = LayerTable::all, bool hit_triggers = true);
    // Every collider touching the circle, each once, in the order they were registered.
    std::vector<Collider*> overlap_circle(vec2 center, float radius, uint32_t layer_mask = LayerTable::all,
                                          bool hit_triggers = true);
    // The same list into `out` (emptied first), for callers that ask every frame and keep one.
    void overlap_circle(vec2 center, float radius, std::vector<Collider*>& out, uint32_t layer_mask = LayerTable::all,
                        bool hit_triggers = true);
    // True when overlap_circle would list anything; stops at the first collider found.
    bool overlaps_circle(vec2 center, float radius, uint32_t layer_mask = LayerTable::all, bool hit_triggers = true);
    // True when any shape on the mask overlaps the box (centre, half extents), axis aligned.
    bool overlap_box(vec2 center, vec2 half_extents, uint32_t layer_mask, bool hit_triggers = true);
    // overlap_box for each of a row of equal boxes (a navigation scan), into hits[i].
    void overlap_boxes(std::span<const vec2> centers, vec2 half_extents, std::span<bool> hits, uint32_t layer_mask,
                       bool hit_triggers = true);

    // A count that stays the same exactly while no box query on the mask could answer otherwise:
    // no shape on its layers came, went, was shown, hidden, moved, turned or remade, no tile cell
    // there changed, and no collider there changed the fields the queries read (enabled,
    // is_trigger, its object's layer or whether it is shown). Brings bodies in line first only as
    // the queries themselves do: sync() before it to see objects where the game put them.
    uint64_t shapes_revision(uint32_t layer_mask);

    // Registration, called by the components (engine internal).
    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void add_body(RigidBody& rb);
    void remove_body(RigidBody& rb);
    void body_changed(RigidBody& rb);
    void layer_changed(int from, int to);
    size_t body_count() const;
    // Rays cast so far (each of a raycasts() batch counts), so that benchmarks can show the work done.
    uint64_t rays_cast() const { return rays_cast_; }
    // The Box2D world the bodies live in, read only: for benchmarks that do the same work with
    // Box2D alone, on a copy of these very bodies.
    const b2World& box2d() const;

    // The queries find their candidate shapes in an index of their own (one tree per layer, and
    // the tile maps' grids) rather than in Box2D's tree of every shape; both give the same answers.
    // Off, they ask Box2D's tree (for tests and benchmarks that compare the two).
    void set_query_index(bool on);

private:
    // The parts, one file pair each (physics_bodies, physics_contacts, physics_query_index,
    // physics_grid_rays), joined in Impl.
    struct Bodies;
    struct Contacts;
    struct QueryIndex;
    struct GridRays;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    World& world_;
    uint64_t rays_cast_ = 0;
};

}  // namespace engine
