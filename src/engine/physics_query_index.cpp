/*
 * Keeps what the physics queries search: a tree of boxes per layer for ordinary colliders and a
 * grid view per tile map. When the index is dirty, refresh_index renews the views and marks all
 * trees stale; refresh_trees then brings the trees of the requested layers up to date with the
 * bodies. make_plan picks the views and layers that a mask can meet, and inside and overlap_box
 * answer from such a plan. Stamps and revisions tie the steps together: a stamp shows which
 * colliders a refresh has seen, and a layer's revision shows whether its shapes changed.
 */
#include "engine/physics_query_index.hpp"

#include <cstring>

namespace engine {

using namespace physics_detail;

namespace {

// Equal as the tree compares boxes (a NaN is never equal: the tree would move such a shape).
bool same_box(const float (&kept)[4], const b2AABB& box) {
    return kept[0] == box.lowerBound.x && kept[1] == box.lowerBound.y && kept[2] == box.upperBound.x &&
           kept[3] == box.upperBound.y;
}

void keep_box(float (&kept)[4], const b2AABB& box) {
    kept[0] = box.lowerBound.x;
    kept[1] = box.lowerBound.y;
    kept[2] = box.upperBound.x;
    kept[3] = box.upperBound.y;
}

}  // namespace

// The change is noted and the size lowered while the slot still knows its layer. `listed` stays as
// it is, because refresh_trees may be walking `indexed` at this moment, and index_fixture may give
// the collider a new proxy right away.
void Physics::QueryIndex::drop_proxy(Collider& c) {
    if (c.query_.proxy < 0) return;
    shapes_changed(c.query_.layer);
    layer_trees[c.query_.layer].DestroyProxy(c.query_.proxy);
    // Once its last proxy is gone the layer's bit is cleared, and make_plan leaves that tree out.
    if (--layer_sizes[c.query_.layer] == 0) filled &= ~(1u << c.query_.layer);
    c.query_.proxy = -1;
    c.query_.layer = -1;
    c.query_.fixture = nullptr;
}

// Takes the collider out of `indexed` as well, so that no later refresh follows a pointer to it.
void Physics::QueryIndex::unindex(Collider& c) {
    drop_proxy(c);
    if (c.query_.listed) std::erase(indexed, &c);
    c.query_.listed = false;
}

// Belongs inside refresh_trees, which has just raised tree_stamp: a slot that already carries the
// stamp means a second fixture of the same collider.
void Physics::QueryIndex::index_fixture(Collider& c, b2Fixture& f, int layer) {
    Collider::QuerySlot& q = c.query_;
    if (q.stamp == tree_stamp) {
        index_broken = true;  // one slot per collider: circles and boxes have one shape
        return;
    }
    b2AABB box;
    f.GetShape()->ComputeAABB(&box, f.GetBody()->GetTransform(), 0);
    // The tree holds the fixture itself: a new fixture (a changed radius) gets a new proxy.
    if (q.proxy >= 0 && (q.layer != layer || q.fixture != &f)) drop_proxy(c);
    const b2Transform& xf = f.GetBody()->GetTransform();
    // Kept as raw floats and compared by bytes, so even a zero that changes its sign counts as a
    // new place.
    const float place[4] = {xf.p.x, xf.p.y, xf.q.s, xf.q.c};
    if (q.proxy < 0) {
        q.proxy = layer_trees[layer].CreateProxy(box, &f);
        q.layer = layer;
        ++layer_sizes[layer];
        filled |= 1u << layer;
        if (!q.listed) indexed.push_back(&c);
        q.listed = true;
        shapes_changed(layer);
    } else {
        const bool same_place = std::memcmp(place, q.xf, sizeof place) == 0;
        if (!same_box(q.box, box)) {
            // The same box again would leave the tree as it is: most shapes stand still.
            layer_trees[layer].MoveProxy(q.proxy, box, b2Vec2(0, 0));
            shapes_changed(layer);
        } else if (!same_place || q.built != c.shapes_built_) {
            shapes_changed(layer);  // turned in its box, or a new shape of the same box
        }
    }
    // What the next refresh compares with. The stamp marks the collider as seen, without which the
    // sweep in refresh_trees would drop it.
    keep_box(q.box, box);
    std::memcpy(q.xf, place, sizeof place);
    q.built = c.shapes_built_;
    q.fixture = &f;
    q.stamp = tree_stamp;
}

// Finds changes by comparing the present state with what was last seen, then gives the highest
// revision among the mask's layers. Callers can compare it with an earlier answer for the same
// mask.
uint64_t Physics::QueryIndex::shapes_revision(uint32_t mask) {
    // Box2D's own tree answers then: nothing is counted, so every call is a change.
    if (!index_usable(mask)) return ++shapes_clock;
    for (TileEntry& e : tile_colliders) {
        const TileMapCollider& t = *e.collider;
        const int flags = query_flags(t);
        // A map that is out of the queries counts as generation 0, so leaving and coming back both
        // show. The flags hold the layer above their low three bits: 21 is layer 2 with low bits
        // 5.
        const std::array<uint64_t, 3> now{e.in_queries ? e.view.generation : 0, t.cells_revision_,
                                          static_cast<uint64_t>(flags)};
        if (e.seen_layer >= 0 && now == e.seen) continue;
        // A map that went from layer 1 to layer 4 changes the answers of both, so the old layer is
        // marked before the new one.
        if (e.seen_layer >= 0) shapes_changed(e.seen_layer);
        shapes_changed(flags >> 3);
        e.seen_layer = flags >> 3;
        e.seen = now;
    }
    // The fields of the shapes in the trees, which the queries read as they are now.
    for (Collider* c : indexed) {
        Collider::QuerySlot& q = c->query_;
        // Shapes outside the mask keep their old flags, so their change is still found when a
        // later mask includes them.
        if (q.layer < 0 || !((mask >> q.layer) & 1u)) continue;
        const int flags = query_flags(*c);
        if (flags == q.flags) continue;
        q.flags = flags;
        shapes_changed(q.layer);
    }
    uint64_t revision = 0;
    // Clearing the lowest set bit each time visits just the layers in the mask: 0b1010 gives 1,
    // then 3. An empty mask leaves the revision at 0.
    for (uint32_t left = mask & kEveryLayer; left; left &= left - 1)
        revision = std::max(revision, layer_revisions[std::countr_zero(left)]);
    return revision;
}

void Physics::QueryIndex::refresh_index() {
    if (!index_dirty) return;
    index_dirty = false;
    ++index_stamp;
    for (TileEntry& e : tile_colliders) {
        // Copied first, because view_of writes over the view.
        const b2Body* body_was = e.view.body;
        const b2Transform xf_was = e.view.xf;
        const bool was_in = e.in_queries;
        // If this is false the view may still hold old pointers, so in_queries must be checked
        // before the view is used.
        e.in_queries = view_of(e, e.view);
        e.view.boxes = &e.boxes;
        if (!e.in_queries || !was_in || e.view.body != body_was || !bits_equal(e.view.xf, xf_was))
            e.view.generation = ++view_clock;
    }
    // The trees are only marked here; each is refilled when refresh_trees is called for its layer.
    stale_layers = kEveryLayer;
}

void Physics::QueryIndex::refresh_trees(uint32_t layers) {
    stale_layers &= ~layers;
    // With a new stamp all colliders count as unseen until index_fixture reaches them.
    ++tree_stamp;
    // The enabled bodies: those of the last full sync, unless records came or went since.
    const auto& records_now = bodies.enabled_stale || bodies.ordered_stale ? bodies.in_order() : bodies.enabled_records;
    for (uint32_t place : places_in(records_now, layers)) {
        const BodyRecord* rec = records_now[place];
        const int layer = clamp_layer(rec->object->layer());
        for (b2Fixture* f = rec->body->GetFixtureList(); f; f = f->GetNext()) {
            Collider* c = owner_of(f);
            if (c && !c->follows_tile_map()) index_fixture(*c, *f, layer);
        }
    }
    // Shapes of these layers not seen now leave (those of other layers wait for their own turn).
    size_t keep = 0;
    // Closes the gaps in place: `keep` never passes the reading position, so no unread entry is
    // overwritten. When only layer 2 is refreshed, a collider held in layer 0 stays although it
    // was not seen.
    for (Collider* c : indexed) {
        const int held = c->query_.layer;
        if (c->query_.stamp == tree_stamp || (held >= 0 && !(layers & (1u << held)))) {
            indexed[keep++] = c;
            continue;
        }
        drop_proxy(*c);
        // Lets index_fixture add the collider to `indexed` again should it come back.
        c->query_.listed = false;
    }
    indexed.resize(keep);
}

// The lists depend on each record's layer, enabled flag and colliders, so a change of these must
// show in places_known or the roster. With several layers the result is a shared buffer, good
// until the next such call.
const std::vector<uint32_t>& Physics::QueryIndex::places_in(const std::vector<BodyRecord*>& records, uint32_t layers) {
    if (!places_known || places_of != &records || places_roster != bodies.roster) {
        for (auto& list : layer_places) list.clear();
        for (uint32_t i = 0; i < records.size(); ++i) {
            const BodyRecord* rec = records[i];
            if (!rec->body || rec->plain_colliders == 0 || !rec->enabled) continue;  // hidden: out of the queries
            layer_places[clamp_layer(rec->object->layer())].push_back(i);
        }
        places_of = &records;
        places_roster = bodies.roster;
        places_known = true;
    }
    if (std::has_single_bit(layers)) return layer_places[std::countr_zero(layers)];
    // Several layers: their records in the list's order, as one walk of it would meet them.
    wanted_places.clear();
    // A record is in one layer's list only, so joining them makes no duplicates: {1, 4} and {0, 3}
    // become {0, 1, 3, 4} after the sort.
    for (uint32_t left = layers; left; left &= left - 1) {
        const auto& list = layer_places[std::countr_zero(left)];
        wanted_places.insert(wanted_places.end(), list.begin(), list.end());
    }
    std::sort(wanted_places.begin(), wanted_places.end());
    return wanted_places;
}

// Returns false before writing anything, so `g` then stays as it was. The view points into the
// map's own cell array and lasts only as long as that array stays in place.
bool Physics::QueryIndex::view_of(const TileEntry& e, GridView& g) {
    const TileMapCollider& t = *e.collider;
    b2Body* body = e.record->body;
    if (!body || !body->IsEnabled() || t.cells_.empty()) return false;
    g.collider = e.collider;
    g.all = &t.cells_;
    // Without a positive cell size per_unit below is of no use, so the ray walks check this flag
    // before they convert a position.
    g.walkable = t.built_cell_size_.x > 0 && t.built_cell_size_.y > 0;
    g.cells = t.cells_.data();
    // Shifted so that absolute cell numbers index it directly. With x_min = -2, y_min = 1 and
    // width 10 it is cells - 8, and cell (-2, 1) lands at -8 - 2 + 10 = 0.
    g.origin =
        g.cells - t.built_bounds_.x_min() - static_cast<ptrdiff_t>(t.built_bounds_.y_min()) * t.built_bounds_.size.x;
    g.x_min = t.built_bounds_.x_min();
    g.y_min = t.built_bounds_.y_min();
    g.x_max = t.built_bounds_.x_max();
    g.y_max = t.built_bounds_.y_max();
    g.width = t.built_bounds_.size.x;
    g.offset = t.built_offset_;
    g.per_unit = {1 / t.built_cell_size_.x, 1 / t.built_cell_size_.y};
    g.body = body;
    g.xf = body->GetTransform();
    // Exact on purpose: any other rotation counts as turned, while a sine of -0 equals 0 and
    // passes, as box_ray allows.
    g.turned = g.xf.q.s != 0 || g.xf.q.c != 1;
    return true;
}

// Builds the boxes on first need and again when the map's cells, body or revision differ. A null
// entry means that the cell has no plain box and takes the general cast.
const PlainBox* const* Physics::QueryIndex::plain_boxes(const GridView& g) {
    if (!g.boxes) return nullptr;
    CellBoxes& b = *g.boxes;
    const auto& t = *static_cast<const TileMapCollider*>(g.collider);
    if (t.cells_.data() != g.cells) return nullptr;  // the view is behind its map
    if (!b.made || b.cells != g.cells || b.body != g.body || b.revision != t.cells_revision_ ||
        b.of_cell.size() != t.cells_.size()) {
        // Sized before any address is taken: of_cell points into this vector, and growing it later
        // would leave those pointers hanging.
        b.boxes.resize(t.cells_.size());
        b.of_cell.assign(t.cells_.size(), nullptr);
        for (size_t i = 0; i < t.cells_.size(); ++i)
            if (const b2Fixture* f = t.cells_[i]; f && f->GetBody() == g.body && plain_box(*f, b.boxes[i]))
                b.of_cell[i] = &b.boxes[i];
        b.cells = g.cells;
        b.body = g.body;
        b.revision = t.cells_revision_;
        b.made = true;
    }
    // Shifted just as g.origin is, so the same column and row arithmetic serves both arrays.
    return b.of_cell.data() + (g.origin - g.cells);
}

// Plans are reused in turn, so the reference holds only until the ring comes round to it again.
const Physics::QueryIndex::QueryPlan& Physics::QueryIndex::make_plan(uint32_t mask, bool triggers, bool indexed,
                                                                     bool keep, uint32_t passing) {
    QueryPlan& p = plans[next_plan++ % plans.size()];
    p.cached = keep;
    p.stamp = index_stamp;
    p.passing = passing;
    p.mask = mask;
    p.triggers = triggers;
    p.indexed = indexed;
    p.grids.clear();
    // group_ends and tree_layers are not set on this path, so readers must look at `indexed`
    // first.
    if (!p.indexed) return p;
    p.group_ends.clear();
    for (const TileEntry& e : tile_colliders) {
        if (!e.in_queries || !passes(e.collider, mask, triggers)) continue;
        // Tile maps come in registration order; a map over the same cells as the last joins it.
        if (p.grids.empty() || !p.grids.back()->same_cells(e.view)) p.group_ends.push_back(0);
        p.grids.push_back(&e.view);
        // Each entry is the end of its group: maps A and B over the same cells, then C over
        // others, give {2, 3}.
        p.group_ends.back() = p.grids.size();
    }
    p.tree_layers = mask & filled;
    return p;
}

// Of several colliders over the point the one with the lowest id wins, whatever order they are met
// in. The id is compared first, which spares the shape test for those that could not win.
Collider* Physics::QueryIndex::inside(const QueryPlan& plan, vec2 point) {
    b2Vec2 p(point.x, point.y);
    Collider* found = nullptr;
    query_point(plan, p, [&](Collider& c, b2Fixture& f) {
        if ((!found || c.physics_id() < found->physics_id()) && f.TestPoint(p)) found = &c;
        return true;
    });
    return found;
}

bool Physics::QueryIndex::overlap_box(const QueryPlan& plan, vec2 center, vec2 half) {
    // A polygon needs some area, so a flat or empty box gets a tiny core. The search box below
    // keeps the size asked for, with kSkinReach passed along as its margin.
    const vec2 core{std::max(half.x, 0.001f), std::max(half.y, 0.001f)};
    b2PolygonShape shape;
    shape.SetAsBox(core.x, core.y);
    b2Transform xf(b2Vec2(center.x, center.y), b2Rot(0));
    b2AABB box;
    box.lowerBound.Set(center.x - half.x, center.y - half.y);
    box.upperBound.Set(center.x + half.x, center.y + half.y);
    b2AABB core_box;
    core_box.lowerBound.Set(center.x - core.x, center.y - core.y);
    core_box.upperBound.Set(center.x + core.x, center.y + core.y);
    bool hit = false;
    query_box(plan, box, kSkinReach, [&](Collider&, b2Fixture& f) {
        // The plain box comparison comes first because it is cheap; Box2D's exact test runs only
        // when that does not settle it. The first hit ends the query.
        hit = boxes_overlap(core_box, f) || b2TestOverlap(&shape, 0, f.GetShape(), 0, xf, f.GetBody()->GetTransform());
        return !hit;
    });
    return hit;
}

}  // namespace engine
