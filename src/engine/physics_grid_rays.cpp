/*
 * Casts rays on the cells of tile maps, column by column, and hands what is left of each ray to
 * the index's trees. A lone ray goes from cast through query_ray to each_cell_on_ray; for a fan,
 * gather_fan first lists the cells in reach and cast_fan then runs query_fan_ray over that list
 * for each direction in fan_dirs. A hit lowers the clip fraction for the cells, groups and trees
 * after it, and 0 ends the query. The gathered lists and the batch buffer are shared members, so
 * cast_fan needs a gather_fan that returned true for the same plan and origin. Finished fans can
 * be kept and found again through the memos.
 */
#include "engine/physics_grid_rays.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

namespace engine {

using namespace physics_detail;

// Needs at least one map: the first one's view gives the cell layout for the whole group. `in` is
// a copy, so the shortened clip reaches the caller only through the return value.
template <class Ray>
float Physics::GridRays::each_cell_on_ray(const GridView* const* maps, size_t count, b2RayCastInput in, Ray& ray) {
    // Box2D's callback rule: a negative answer leaves the clip as it was, 0 ends the query, and a
    // positive one becomes the new clip. A miss answers with the present maxFraction and so
    // changes nothing.
    auto cast = [&](Collider& c, b2Fixture& f) {
        float v = ray.cast(c, f, in);
        if (v >= 0) in.maxFraction = v;
        return v != 0;
    };
    const GridView& g = *maps[0];
    // Without a positive cell size on both axes a position cannot be turned into a cell, so each
    // fixture is tried.
    if (!g.walkable) {
        for (b2Fixture* f : *g.all)
            if (f && !cast(*g.collider, *f)) return 0;
        return in.maxFraction;
    }
    const float m = kCellSlack;
    // In cell units column x covers x to x + 1. Fractions along the ray stay the same there, so
    // they compare directly with maxFraction.
    const vec2 a = g.units(in.p1), d = g.units(in.p2) - a;
    // The stretch [t0, t1] of the ray over the grid (and a slack around it), so that the walk
    // below never leaves it.
    float t0 = 0, t1 = in.maxFraction;
    const bool upright = d.x == 0;
    // The 0 for a ray along an axis only avoids the division: clip_to answers before it uses the
    // value, and the walk skips its column bounds when upright.
    const float per_x = upright ? 0 : 1 / d.x, per_y = d.y == 0 ? 0 : 1 / d.y;
    if (!clip_to(a.x, d.x, per_x, static_cast<float>(g.x_min) - m, static_cast<float>(g.x_max) + m, t0, t1) ||
        !clip_to(a.y, d.y, per_y, static_cast<float>(g.y_min) - m, static_cast<float>(g.y_max) + m, t0, t1))
        return in.maxFraction;
    // Columns in the ray's direction; t_near and t_far bound the ray's stretch over column x
    // and the slack around it, stepping by |1 / d.x| from one column to the next.
    const bool forward = d.x >= 0;
    const int step = forward ? 1 : -1;
    // With a.x = 2.5, d.x = 4 and the stretch 0 to 1 the ray runs from 2.5 to 6.5, columns 2 to 6.
    // The slack widens both ends outwards, and the clamp keeps them in the grid, whose x_max is
    // one past the last column.
    const float ua = a.x + d.x * t0, ub = a.x + d.x * t1;
    int x = std::clamp(floor_cell(forward ? ua - m : ua + m), g.x_min, g.x_max - 1);
    const int x_end = std::clamp(floor_cell(forward ? ub + m : ub - m), g.x_min, g.x_max - 1);
    // A ray going left enters a column at its right edge, so the near and far edges trade places.
    const float edge_near = forward ? -m : 1 + m, edge_far = forward ? 1 + m : -m;
    const ptrdiff_t width = g.width;
    // Room for every row of every map's column at least, so that each batch takes a column.
    const size_t room = std::max<size_t>(64, count * static_cast<size_t>(g.y_max - g.y_min));
    if (found.size() < room) found.resize(room);
    Found* const batch = found.data();
    // Each round fills a batch and then casts on it. A round that stops for lack of room leaves x
    // where it is, and the next one takes that column again from its start.
    for (bool walked = false; !walked;) {
        size_t n = 0;
        for (;; x += step) {
            // The clip is read afresh for each column, so hits of an earlier batch already shorten
            // the walk here.
            float c0 = t0, c1 = std::min(t1, in.maxFraction), t_near = c0;
            if (!upright) {
                const float fx = static_cast<float>(x) - a.x;
                t_near = (fx + edge_near) * per_x;
                if (t_near > c1) {  // this column and those after it lie past the clip
                    walked = true;
                    break;
                }
                c0 = std::max(c0, t_near);
                c1 = std::min(c1, (fx + edge_far) * per_x);
            }
            if (c0 <= c1) {
                // The rows the ray spans inside this column: with a.y = 1.2, d.y = 2 and the
                // stretch 0.25 to 0.5 it goes from 1.7 to 2.2, rows 1 and 2.
                float v0 = a.y + d.y * c0, v1 = a.y + d.y * c1;
                if (v0 > v1) std::swap(v0, v1);
                const int y0 = std::max(g.y_min, floor_cell(v0 - m));
                const int y1 = std::min(g.y_max - 1, floor_cell(v1 + m));
                // A whole column fits into an empty batch, so this stops only with something to
                // cast on, and the outer loop moves forward. The max with 0 keeps an empty row
                // range from wrapping round as size_t.
                if (n + count * static_cast<size_t>(std::max(0, y1 - y0 + 1)) > room) break;  // cast first
                for (size_t i = 0; i < count; ++i) {
                    const GridView& map = *maps[i];
                    b2Fixture* const* cell = map.origin + x + y0 * width;
                    for (int y = y0; y <= y1; ++y, cell += width)
                        if (*cell) batch[n++] = {*cell, map.collider, t_near};
                }
            }
            if (x == x_end) {
                walked = true;
                break;
            }
        }
        // The batch is in walk order and t_near never falls along it, so the first box whose
        // column starts past the clip ends the search: after a hit at 0.3, a column reached at 0.4
        // cannot hold a nearer one.
        for (size_t i = 0; i < n; ++i) {
            if (batch[i].t_near > in.maxFraction) return in.maxFraction;  // past a nearer hit
            if (!cast(*batch[i].collider, *batch[i].fixture)) return 0;
        }
    }
    return in.maxFraction;
}

// Grids come before trees, so a tile hit already shortens the ray that the trees get. A plan
// without the index leaves the ray to the Box2D world.
template <class Ray>
void Physics::GridRays::query_ray(const QueryPlan& p, b2Vec2 p1, b2Vec2 p2, Ray& ray) {
    if (!p.indexed) {
        WorldRayQuery<Ray> q(ray, p.mask, p.triggers, 1);
        index.bodies.world.RayCast(&q, p1, p2);
        return;
    }
    b2RayCastInput in;
    in.p1 = p1;
    in.p2 = p2;
    in.maxFraction = 1;
    for (size_t from = 0; size_t end : p.group_ends) {
        in.maxFraction = each_cell_on_ray(&p.grids[from], end - from, in, ray);
        if (in.maxFraction == 0) return;
        from = end;
    }
    index.through_trees(p, in, ray);
}

// A false return may come after earlier groups were gathered, so the lists are fit for use only
// after true.
bool Physics::GridRays::gather_fan(const QueryPlan& p, b2Vec2 start, b2Vec2 lo, b2Vec2 hi) {
    fan_cells.clear();
    fan_columns.clear();
    fan_groups.clear();
    const float s = kFanSlack;
    // box_ray matches the general cast only for modest numbers, so one far end rules out plain
    // boxes for the whole fan.
    const bool modest_rays = modest(lo) && modest(hi);
    for (size_t from = 0; size_t end : p.group_ends) {
        const GridView& g = *p.grids[from];
        if (!g.walkable || g.turned) return false;
        // The maps are not turned, so the two world corners still bound the fan in cell units. Min
        // and max put them in order.
        const vec2 a = g.units(start), u0 = g.units(lo), u1 = g.units(hi);
        int x0, x1, y0, y1;
        g.columns(std::min(u0.x, u1.x) - s, std::max(u0.x, u1.x) + s, x0, x1);
        g.rows(std::min(u0.y, u1.y) - s, std::max(u0.y, u1.y) + s, y0, y1);
        // A map's cells are cast on as plain boxes when its body stands where the group's view
        // says, not turned, at a modest place.
        const uint32_t group_begin = static_cast<uint32_t>(fan_columns.size());
        group_boxes.clear();
        // If a body has moved since its view was made, its cells get no plain box and go through
        // the general cast, which reads the body's present transform.
        for (size_t k = from; k < end; ++k) {
            const GridView& m = *p.grids[k];
            const bool placed =
                modest_rays && modest(m.xf.p) && bits_equal(m.xf, g.xf) && bits_equal(m.body->GetTransform(), g.xf);
            group_boxes.push_back(placed ? QueryIndex::plain_boxes(m) : nullptr);
        }
        for (int x = x0; x <= x1; ++x) {
            const uint32_t begin = static_cast<uint32_t>(fan_cells.size());
            const float cx = static_cast<float>(x) - a.x;
            for (size_t k = from; k < end; ++k) {
                const GridView& m = *p.grids[k];
                b2Fixture* const* col = m.column(x);
                const PlainBox* const* boxes = group_boxes[k - from] ? group_boxes[k - from] + x : nullptr;
                for (int y = y0; y <= y1; ++y)
                    if (b2Fixture* f = col[y * m.width]) {
                        // Boxes are relative to the start: for a.x = 3.25, column 5 begins at 1.75
                        // and its widened cell runs from 1.70 to 2.80.
                        const float cy = static_cast<float>(y) - a.y;
                        fan_cells.push_back({f, m.collider, cx - s, cx + 1 + s, cy - s, cy + 1 + s,
                                             boxes ? boxes[y * m.width] : nullptr});
                    }
            }
            // Empty columns are left out, so query_fan_ray can read a column's bounds from its
            // first cell.
            if (fan_cells.size() > begin) fan_columns.push_back({begin, static_cast<uint32_t>(fan_cells.size())});
        }
        fan_groups.push_back({&g, a, group_begin, static_cast<uint32_t>(fan_columns.size()), g.xf});
        from = end;
    }
    return true;
}

// Inlined into the loop over a fan's rays, which then sets up its call once, not once a ray.
template <class Ray>
[[gnu::always_inline]] inline void Physics::GridRays::query_fan_ray(const QueryPlan& p, b2Vec2 p1, b2Vec2 p2,
                                                                    Ray& ray) {
    b2RayCastInput in;
    in.p1 = p1;
    in.p2 = p2;
    in.maxFraction = 1;
    const FanCell* const cells = fan_cells.data();
    for (const FanGroup& fg : fan_groups) {
        if (fg.begin == fg.end) continue;
        // The start is the origin of the gathered boxes, so an edge divided by d is directly the
        // fraction at which the ray meets it.
        const vec2 d = fg.view->units(in.p2) - fg.start;
        const vec2 per{d.x == 0 ? 0 : 1 / d.x, d.y == 0 ? 0 : 1 / d.y};
        const bool forward = d.x >= 0;
        // The ray relative to the plain cells' bodies.
        const b2Vec2 rel1 = in.p1 - fg.xf.p, rel_d = (in.p2 - fg.xf.p) - rel1;
        const ptrdiff_t step = forward ? 1 : -1;
        // Columns were gathered by rising x. A ray going left takes them from the end, so that it
        // too meets the nearer ones first, which the early break below relies on.
        const FanColumn* col = fan_columns.data() + (forward ? fg.begin : fg.end - 1);
        for (uint32_t left = fg.end - fg.begin; left > 0; --left, col += step) {
            // The stretch [t0, t1] of the ray over the column's widened cells, and the rows it
            // spans there; a cell outside those rows cannot meet the ray.
            const FanCell* cell = cells + col->begin;
            const FanCell* const cells_end = cells + col->end;
            float t0 = 0, t1 = in.maxFraction;
            if (d.x != 0) {
                // All cells of a column share x0 and x1. With 1.7, 2.8 and d.x = 4 the ray is over
                // the column from 0.425 to 0.7.
                float ta = cell->x0 * per.x, tb = cell->x1 * per.x;
                if (ta > tb) std::swap(ta, tb);
                if (ta > in.maxFraction) break;  // past a nearer hit: so are the columns after it
                t0 = std::max(t0, ta);
                t1 = std::min(t1, tb);
                if (t0 > t1) continue;
            } else if (cell->x0 > 0 || cell->x1 < 0) {
                continue;
            }
            float ya = d.y * t0, yb = d.y * t1;
            if (ya > yb) std::swap(ya, yb);
            for (; cell != cells_end; ++cell) {
                if (cell->y0 > yb || cell->y1 < ya) continue;  // a NaN keeps the cell: it is only tried
                float v = cell->box
                              ? ray.cast_box(*cell->collider, *cell->fixture, in, *cell->box, rel1, rel_d, fg.xf.q)
                              : ray.cast(*cell->collider, *cell->fixture, in);
                if (v >= 0) in.maxFraction = v;
                if (v == 0) return;
            }
        }
    }
    index.through_trees(p, in, ray);
}

// The views must be the same ones in the same order. The collider's id, the generation and the
// cell revision catch a view whose address is unchanged but whose map was replaced, moved or
// edited.
bool Physics::GridRays::memo_current(const FanMemo& m, const QueryPlan& p) {
    if (m.grids.size() != p.grids.size()) return false;
    for (size_t i = 0; i < m.grids.size(); ++i) {
        const GridView& g = *p.grids[i];
        if (m.grids[i] != p.grids[i] || m.generations[i] != g.generation || m.ids[i] != g.collider->physics_id() ||
            m.revisions[i] != static_cast<const TileMapCollider*>(g.collider)->cells_revision_)
            return false;
    }
    return true;
}

// Directions are compared bit for bit, as same_bits does, all at once.
static_assert(sizeof(vec2) == 2 * sizeof(float));

// Different fans can share a slot, so everything that went into the answers is compared. The sizes
// are checked before memcmp, which would otherwise read past the shorter list. The pointer holds
// until keep_memo writes to that slot.
Physics::GridRays::FanMemo* Physics::GridRays::find_memo(const QueryPlan& p, vec2 origin, std::span<const vec2> dirs,
                                                         float max_distance) {
    FanMemo& m = fan_memos[memo_slot(origin, max_distance, p.mask, p.triggers)];
    if (!m.used || !same_bits(m.origin, origin) ||
        std::bit_cast<uint32_t>(m.max_distance) != std::bit_cast<uint32_t>(max_distance) || m.mask != p.mask ||
        m.triggers != p.triggers || m.directions.size() != dirs.size() ||
        std::memcmp(dirs.data(), m.directions.data(), dirs.size_bytes()) != 0 || !memo_current(m, p))
        return nullptr;
    return &m;
}

// Stores for each map just what memo_current compares, in the plan's order. The vectors are
// refilled in place, so a slot in steady use keeps its memory.
void Physics::GridRays::keep_memo(const QueryPlan& p, vec2 origin, std::span<const vec2> dirs, float max_distance,
                                  std::span<const RaycastHit> hits) {
    FanMemo& m = fan_memos[memo_slot(origin, max_distance, p.mask, p.triggers)];
    m.used = true;
    m.origin = origin;
    m.max_distance = max_distance;
    m.mask = p.mask;
    m.triggers = p.triggers;
    m.directions.assign(dirs.begin(), dirs.end());
    m.grids.assign(p.grids.begin(), p.grids.end());
    m.generations.clear();
    m.ids.clear();
    m.revisions.clear();
    for (const GridView* g : p.grids) {
        m.generations.push_back(g->generation);
        m.ids.push_back(g->collider->physics_id());
        m.revisions.push_back(static_cast<const TileMapCollider*>(g->collider)->cells_revision_);
    }
    m.hits.assign(hits.begin(), hits.end());
}

// Without a hit the result is reset, since `out` may hold an older answer.
void Physics::GridRays::answer(const NearestRay& nearest, float max_distance, RaycastHit& out) {
    if (!nearest.best) {
        out = RaycastHit{};
        return;
    }
    out.hit = true;
    out.point = {nearest.best_point.x, nearest.best_point.y};
    out.normal = {nearest.best_normal.x, nearest.best_normal.y};
    // The fraction is of the whole segment: 0.25 of a reach of 8 gives 2, a true distance when the
    // direction has length 1.
    out.distance = nearest.best_fraction * max_distance;
    out.collider = nearest.best;
    out.object = &nearest.best->object();
}

RaycastHit Physics::GridRays::cast(const QueryPlan& plan, vec2 origin, vec2 dir, float max_distance) {
    RaycastHit out;
    // Box2D's tree asserts that a ray has some length, so an empty one is answered here as a miss.
    if (max_distance <= 0 || dir.length_squared() == 0) return out;
    NearestRay nearest;
    FixtureRay<NearestRay> ray{nearest};
    b2Vec2 p1(origin.x, origin.y), p2(origin.x + dir.x * max_distance, origin.y + dir.y * max_distance);
    query_ray(plan, p1, p2, ray);
    answer(nearest, max_distance, out);
    return out;
}

// hits[i] answers fan_dirs[i], so `hits` must not be longer than fan_dirs, and the box given to
// gather_fan must hold each ray's end.
void Physics::GridRays::cast_fan(const QueryPlan& plan, vec2 origin, float max_distance, std::span<RaycastHit> hits) {
    const b2Vec2 p1(origin.x, origin.y);
    for (size_t i = 0; i < hits.size(); ++i) {
        const vec2 dir = fan_dirs[i];
        if (max_distance <= 0 || dir.length_squared() == 0) {
            hits[i] = RaycastHit{};
            continue;
        }
        // Each ray starts with a fresh record, so the nearest hit of one does not hide those of
        // the next.
        NearestRay nearest;
        FixtureRay<NearestRay> ray{nearest};
        query_fan_ray(plan, p1, b2Vec2(origin.x + dir.x * max_distance, origin.y + dir.y * max_distance), ray);
        answer(nearest, max_distance, hits[i]);
    }
}

}  // namespace engine
