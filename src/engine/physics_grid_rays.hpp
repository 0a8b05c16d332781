#pragma once
// Rays through the tile maps' grids: a ray walks the cells it passes column by column, and a fan
// of rays from one point (a wolf's sight cone) gathers its cells once for all its rays and keeps
// its answers while nothing it could meet changed (engine internal, for the physics' own files).
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <vector>

#include <box2d/box2d.h>

#include "engine/physics.hpp"
#include "engine/physics_query_index.hpp"

namespace engine {

namespace physics_detail {

// One edge of Box2D's polygon ray cast (b2PolygonShape::RayCast): the segment enters the edge's
// half-plane (lower), leaves it (upper) or runs along it; false once nothing of it is left.
inline bool clip_edge(float numerator, float denominator, int32 i, float& lower, float& upper, int32& index) {
    if (denominator == 0.0f) {
        if (numerator < 0.0f) return false;
    } else if (denominator < 0.0f && numerator < lower * denominator) {
        lower = numerator / denominator;  // the segment enters this half-plane
        index = i;
    } else if (denominator > 0.0f && numerator < upper * denominator) {
        upper = numerator / denominator;  // and leaves this one
    }
    return !(upper < lower);
}

// Box2D's polygon ray cast step for step, so that its answers are the library's to the last bit,
// but inline: the tile walk tries it on every box it passes.
inline bool polygon_ray(const b2PolygonShape& s, const b2Transform& xf, const b2RayCastInput& in,
                        b2RayCastOutput& out) {
    b2Vec2 p1 = b2MulT(xf.q, in.p1 - xf.p);
    b2Vec2 p2 = b2MulT(xf.q, in.p2 - xf.p);
    b2Vec2 d = p2 - p1;
    float lower = 0.0f, upper = in.maxFraction;
    int32 index = -1;
    for (int32 i = 0; i < s.m_count; ++i)
        if (!clip_edge(b2Dot(s.m_normals[i], s.m_vertices[i] - p1), b2Dot(s.m_normals[i], d), i, lower, upper, index))
            return false;
    if (index < 0) return false;
    out.fraction = lower;
    out.normal = b2Mul(xf.q, s.m_normals[index]);
    return true;
}

// polygon_ray on a PlainBox of a body at rotation (s, c) = (+-0, 1), given the ray's ends less
// the body's position (p1, and d = p2 - p1 of them), both modest. Every dot product of the
// general cast has one term that is a product with a zero, and so is a zero: leaving it out, as
// leaving out the turn by (+-0, 1), can change only the sign of a zero result. No comparison
// sees that sign, and a fraction the cast answers is never a zero made so (it is a quotient of
// two negative numbers), so the answers are the same to the last bit.
inline bool box_ray(const PlainBox& b, b2Vec2 p1, b2Vec2 d, float max_fraction, float& fraction, int32& index) {
    float lower = 0.0f, upper = max_fraction;
    index = -1;
    if (!clip_edge(p1.y - b.bottom, -d.y, 0, lower, upper, index) ||
        !clip_edge(b.right - p1.x, d.x, 1, lower, upper, index) ||
        !clip_edge(b.top - p1.y, d.y, 2, lower, upper, index) ||
        !clip_edge(p1.x - b.left, -d.x, 3, lower, upper, index) || index < 0)
        return false;
    fraction = lower;
    return true;
}

// Casts the ray on one fixture exactly as Box2D's world query does, and hands the hit on.
template <class Hits>
struct FixtureRay {
    Hits& hits;
    float cast(Collider& c, b2Fixture& f, const b2RayCastInput& in) {
        b2RayCastOutput out;
        bool hit = f.GetType() == b2Shape::e_polygon ? polygon_ray(*static_cast<const b2PolygonShape*>(f.GetShape()),
                                                                   f.GetBody()->GetTransform(), in, out)
                                                     : f.RayCast(&out, in, 0);
        if (!hit) return in.maxFraction;
        return answer(c, f, in, out.fraction, out.normal);
    }
    // cast() on a PlainBox of a body turned by q, with the ray's ends relative to the body.
    float cast_box(Collider& c, b2Fixture& f, const b2RayCastInput& in, const PlainBox& box, b2Vec2 p1, b2Vec2 d,
                   const b2Rot& q) {
        float fraction;
        int32 index;
        if (!box_ray(box, p1, d, in.maxFraction, fraction, index)) return in.maxFraction;
        return answer(c, f, in, fraction, b2Mul(q, b2Vec2(kBoxNormals[index][0], kBoxNormals[index][1])));
    }
    float answer(Collider& c, b2Fixture& f, const b2RayCastInput& in, float fraction, const b2Vec2& normal) {
        b2Vec2 point = (1.0f - fraction) * in.p1 + fraction * in.p2;
        return hits.hit(c, f, point, normal, fraction);
    }
    float hit(Collider& c, b2Fixture& f, const b2Vec2& point, const b2Vec2& normal, float fraction) {
        return hits.hit(c, f, point, normal, fraction);
    }
};

// The nearest hit; of equal ones, the collider registered first.
struct NearestRay {
    Collider* best = nullptr;
    float best_fraction = 2;
    b2Vec2 best_point, best_normal;
    float hit(Collider& c, b2Fixture&, const b2Vec2& point, const b2Vec2& normal, float fraction) {
        if (fraction < best_fraction || (fraction == best_fraction && c.physics_id() < best->physics_id())) {
            best = &c;
            best_fraction = fraction;
            best_point = point;
            best_normal = normal;
        }
        return fraction;  // only nearer hits from now on
    }
};

// Clips the parameter range [t0, t1] of p + t * dp to lo <= p <= hi, roughly (per_dp is 1 / dp:
// the walk's slack covers the rounding); false when nothing is left.
inline bool clip_to(float p, float dp, float per_dp, float lo, float hi, float& t0, float& t1) {
    if (dp == 0) return p >= lo && p <= hi && t0 <= t1;
    float ta = (lo - p) * per_dp, tb = (hi - p) * per_dp;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    return t0 <= t1;
}

}  // namespace physics_detail

struct Physics::GridRays {
    using GridView = physics_detail::GridView;
    using QueryPlan = physics_detail::QueryPlan;

    explicit GridRays(QueryIndex& i) : index(i) {}
    QueryIndex& index;

    // The cells near a ray, column by column in its direction, of a group of maps over the same
    // cells, each handed to ray.cast(collider, fixture, input) under Box2D's ray rules. Returns
    // the clip fraction, 0 when the query ends.
    // The boxes a ray walk passes, cast on in batches: with no call inside it, the walk keeps its
    // numbers in registers.
    struct Found {
        b2Fixture* fixture;
        Collider* collider;
        float t_near;  // where the ray reaches the box's column
    };
    std::vector<Found> found;

    template <class Ray>
    float each_cell_on_ray(const GridView* const* maps, size_t count, b2RayCastInput in, Ray& ray);
    // Every fixture on the plan's mask that the ray from p1 to p2 may meet, under Box2D's ray rules.
    template <class Ray>
    void query_ray(const QueryPlan& p, b2Vec2 p1, b2Vec2 p2, Ray& ray);

    // ---- fans: many rays from one point ---------------------------------------------------------

    // The tile cells a fan of rays may meet, gathered once for all its rays: per group of maps,
    // column by column, and in a column map by map and row by row, the order of the ray walk.
    // Each keeps its box, widened by a slack, relative to the rays' common start in cell units.
    struct FanCell {
        b2Fixture* fixture;
        Collider* collider;
        float x0, x1, y0, y1;
        const physics_detail::PlainBox* box;  // the fixture's shape, on a body at its group's xf; or nullptr
    };
    struct FanColumn {
        uint32_t begin, end;  // into fan_cells
    };
    struct FanGroup {
        const GridView* view;  // its first map's
        vec2 start;            // the rays' start in the group's cell units
        uint32_t begin, end;   // its columns in fan_columns
        b2Transform xf;        // the place of its plain cells' bodies
    };
    std::vector<FanCell> fan_cells;
    std::vector<FanColumn> fan_columns;
    std::vector<FanGroup> fan_groups;
    std::vector<const physics_detail::PlainBox* const*> group_boxes;  // per map of a group, or nullptr
    std::vector<vec2> fan_dirs;                                       // the fan's directions, made unit once
    static constexpr float kFanSlack = 0.05f;  // cell units: a ray that comes this near a cell tries it

    // Gathers the cells within reach of a fan from `start` whose rays all lie in the world box
    // [lo, hi]; false when a map of the plan cannot be gathered so (turned, or not laid out by position).
    bool gather_fan(const QueryPlan& p, b2Vec2 start, b2Vec2 lo, b2Vec2 hi);
    // query_ray over the gathered cells: every cell the ray can hit, tried in the walk's order,
    // so the same answers.
    template <class Ray>
    void query_fan_ray(const QueryPlan& p, b2Vec2 p1, b2Vec2 p2, Ray& ray);

    // The answers of the last fans, kept while nothing they could have met changed: a wolf that
    // stands still looks the same ways at the same cells frame after frame. Only fans that meet
    // tile maps alone are kept (what other shapes do is not followed).
    struct FanMemo {
        bool used = false;
        vec2 origin;
        float max_distance = 0;
        uint32_t mask = 0;
        bool triggers = false;
        std::vector<vec2> directions;
        std::vector<const GridView*> grids;  // the plan's maps, and what their answers depended on
        std::vector<uint64_t> generations;
        std::vector<uint64_t> ids, revisions;
        std::vector<RaycastHit> hits;
    };
    // A fan's memo has one place, picked by its origin, mask and reach: room for every wolf of a
    // crowded stage to find its last look again at the next frame. A fan kept there takes the
    // place of the one before it.
    static constexpr size_t kMemoSlots = 2048;
    std::vector<FanMemo> fan_memos = std::vector<FanMemo>(kMemoSlots);
    static size_t memo_slot(vec2 origin, float max_distance, uint32_t mask, bool triggers) {
        uint64_t h = uint64_t{std::bit_cast<uint32_t>(origin.x)} << 32 | std::bit_cast<uint32_t>(origin.y);
        h ^= (uint64_t{std::bit_cast<uint32_t>(max_distance)} << 1 | triggers) * 0x9E3779B97F4A7C15ull;
        h ^= uint64_t{mask} * 0xC2B2AE3D27D4EB4Full;
        h *= 0xFF51AFD7ED558CCDull;
        return static_cast<size_t>(h >> 53) & (kMemoSlots - 1);
    }

    // Whether the plan sees exactly the shapes the memo's answers came from.
    static bool memo_current(const FanMemo& m, const QueryPlan& p);
    static bool memoable(const QueryPlan& p) { return p.indexed && p.tree_layers == 0; }
    // Bit for bit: a ray from -0 is not quite one from +0.
    static bool same_bits(vec2 a, vec2 b) {
        return std::bit_cast<uint32_t>(a.x) == std::bit_cast<uint32_t>(b.x) &&
               std::bit_cast<uint32_t>(a.y) == std::bit_cast<uint32_t>(b.y);
    }
    FanMemo* find_memo(const QueryPlan& p, vec2 origin, std::span<const vec2> dirs, float max_distance);
    void keep_memo(const QueryPlan& p, vec2 origin, std::span<const vec2> dirs, float max_distance,
                   std::span<const RaycastHit> hits);

    // The nearest hit of a ray that does not start inside a shape.
    RaycastHit cast(const QueryPlan& plan, vec2 origin, vec2 dir, float max_distance);
    // cast() of each of fan_dirs from `origin` into hits[i], through the cells gathered for the fan:
    // one loop over the rays, so that a ray costs its walk and little more.
    void cast_fan(const QueryPlan& plan, vec2 origin, float max_distance, std::span<RaycastHit> hits);
    // The answer of a finished ray.
    static void answer(const physics_detail::NearestRay& nearest, float max_distance, RaycastHit& out);
};

}  // namespace engine
