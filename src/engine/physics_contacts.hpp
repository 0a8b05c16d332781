#pragma once
// The contacts of the physics world: the touching pairs of shapes after each step, compared with
// those of the step before, queued as reports and handed to the components outside any Box2D
// callback (engine internal, for the physics' own files).
#include <cstdint>
#include <vector>

#include "engine/math.hpp"
#include "engine/physics.hpp"

class b2World;
class b2Contact;

namespace engine {

namespace physics_detail {

struct PairKey {
    uint64_t a = 0, b = 0;  // collider ids, a < b
    auto operator<=>(const PairKey&) const = default;
};

// Two colliders that touch after a step. Points and the normal (from a towards b) for solid pairs;
// the points go to the step's report (the next step compares the rest).
struct PairState {
    PairKey key;
    Collider* a = nullptr;
    Collider* b = nullptr;
    bool solid = false;
    std::vector<vec2> points;
    vec2 normal;
};

// A touching Box2D contact of two colliders, in the order of the world's contact list.
struct TouchingContact {
    PairKey key;
    uint32_t order;
    b2Contact* contact;
    bool flip;  // fixture A's collider has the larger id
};

// A touching contact's place in `found` with its pair's key packed into one number, for sorting.
struct RankedContact {
    uint64_t rank;
    uint32_t order;
};

// Sorts `list`, which comes in order of `order`, by rank and by order among equal ranks. A long
// list by a stable sort of the rank's bytes, one pass per byte that not every rank shares: ids
// that fit in a few bits make a few passes over the list. `room` is kept by the caller for its memory.
void sort_ranked(std::vector<RankedContact>& list, std::vector<RankedContact>& room);

enum class EventKind { solid_begin, solid_stay, solid_end, area_enter, area_exit };

struct ContactEvent {
    EventKind kind;
    uint64_t a_id, b_id;
    std::vector<vec2> points;
    vec2 normal;
};

}  // namespace physics_detail

struct Physics::Contacts {
    // The pairs touching after the last step, by key (their points are in the last step's reports).
    std::vector<physics_detail::PairState> touching;
    std::vector<physics_detail::ContactEvent> events;
    // Kept between steps for their room: this step's contacts and pairs.
    std::vector<physics_detail::TouchingContact> found;
    std::vector<physics_detail::PairState> next;
    std::vector<physics_detail::RankedContact> by_pair, by_pair_room;

    // The pairs touching after a step, and the reports of what began, stayed and ended.
    void collect(b2World& world);
    // A collider that goes: its pairs are forgotten without a report.
    void forget_pairs_of(uint64_t id);
    // Hands the queued reports over to the colliders still registered.
    void dispatch(const Bodies& bodies);
};

}  // namespace engine
