// The sight cone's rays take a short way through the tile cells, upright boxes on bodies that are
// not turned: its answers must be Box2D's own ray cast on those cells to the last bit (the cone's
// points decide whether a wolf saw the farmer), on every kind of ray: along the cells' edges,
// through their corners, starting on them, ending on them, straight up or across.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/physics_grid_rays.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

using namespace engine;
using namespace engine::physics_detail;

namespace {

// Compares bit patterns rather than values: +0 and -0 count as different here, though == calls
// them equal, and a NaN matches a NaN with the same bits, though == never does.
bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

struct Answer {
    bool hit = false;
    float fraction = 0;
    b2Vec2 point{0, 0}, normal{0, 0};
    // Two misses are equal whatever their other fields hold; two hits must agree in every bit of
    // fraction, point and normal.
    bool operator==(const Answer& o) const {
        return hit == o.hit && (!hit || (same_bits(fraction, o.fraction) && same_bits(point.x, o.point.x) &&
                                         same_bits(point.y, o.point.y) && same_bits(normal.x, o.normal.x) &&
                                         same_bits(normal.y, o.normal.y)));
    }
};
std::ostream& operator<<(std::ostream& s, const Answer& a) {
    if (!a.hit) return s << "miss";
    // Hexfloat prints each float exactly, so answers that differ only in the last bit also look
    // different in a failure message.
    return s << std::hexfloat << "fraction " << a.fraction << " point (" << a.point.x << ", " << a.point.y
             << ") normal (" << a.normal.x << ", " << a.normal.y << ")";
}

// What the ray visitor is handed.
struct Record {
    Answer got;
    // Overwrites whatever came before, so a Record keeps the last hit it was handed, and stays a
    // miss if it was handed none. Each ray therefore needs a new one.
    float hit(Collider&, b2Fixture&, const b2Vec2& point, const b2Vec2& normal, float fraction) {
        got = {true, fraction, point, normal};
        return fraction;
    }
};

// Box2D's answer, handed on as the visitor hands it on.
Answer Library(const b2Fixture& f, const b2RayCastInput& in) {
    // Box2D fills this in only when RayCast returns true, so a miss returns before it is read. The
    // point below is blended from both ends as b2World's own ray cast does it; p1 + fraction * (p2
    // - p1) could round differently in the last bit.
    b2RayCastOutput out;
    if (!f.RayCast(&out, in, 0)) return {};
    return {true, out.fraction, (1.0f - out.fraction) * in.p1 + out.fraction * in.p2, out.normal};
}

struct Case {
    const char* what;
    vec2 at;      // the map's place
    float turn;   // degrees
    vec2 cell;    // cell size
    vec2 offset;  // the collider's offset
};

}  // namespace

TEST(PhysicsBoxRay, TileCellsAnswerAsBox2DsRayCastToTheLastBit) {
    const Case cases[] = {
        {"unit cells at the origin", {0, 0}, 0, {1, 1}, {0, 0}},
        {"unit cells off the origin", {-3.25f, -2.5f}, 0, {1, 1}, {0, 0}},
        {"cells of their own size", {2.1f, 1.7f}, 0, {0.75f, 0.5f}, {0.125f, -0.3f}},
        {"odd cells far out", {1031.37f, -977.11f}, 0, {0.3f, 0.7f}, {0, 0}},
        {"at minus zero, turned by minus zero", {-0.0f, -0.0f}, -0.0f, {1, 1}, {-0.0f, 0}},
    };
    // The seed is fixed, so the ray number in a failure message names the same ray on the next run
    // of the same build.
    std::mt19937 rng(11);
    auto real = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        SceneObject& o = w.create_object("trees");
        o.set_position(c.at);
        o.set_rotation_z(c.turn);
        TileMap& m = o.add_component<TileMap>();
        m.cell_size = c.cell;
        m.set_tileset({{0, "tree", "Tree"}});
        m.resize({{-2, -2, 0}, {6, 6, 1}});
        // y takes -2, 0, 2 and x takes -2, 1, which makes six cells, none touching another. The
        // count is asserted below, before any ray is cast.
        for (int y = -2; y < 4; y += 2)
            for (int x = -2; x < 4; x += 3) m.set_tile({x, y, 0}, 0);
        auto& collider = o.add_component<TileMapCollider>();
        collider.offset = c.offset;
        w.frame(0.02);

        std::vector<b2Fixture*> cells;
        for (const b2Body* b = w.physics().box2d().GetBodyList(); b; b = b->GetNext())
            for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
                cells.push_back(const_cast<b2Fixture*>(f));
        ASSERT_EQ(cells.size(), 6u);
        int hits = 0, tries = 0;
        for (b2Fixture* f : cells) {
            PlainBox box;
            ASSERT_TRUE(plain_box(*f, box)) << "a tile cell is an upright box";
            const b2Transform xf = f->GetBody()->GetTransform();
            // With no turn at all, subtracting the body's position is enough to bring a ray into
            // the box's own space, which the p1 and d below rely on. A sine of -0 passes too,
            // since -0 == 0.
            ASSERT_TRUE(xf.q.s == 0 && xf.q.c == 1);
            const auto& shape = *static_cast<const b2PolygonShape*>(f->GetShape());
            // Points on and about the box: its corners, edges, centre, and just off them.
            std::vector<b2Vec2> marks;
            // Each corner gives three marks: itself, the middle of the edge to the next corner,
            // and a point one float step right and down from it. With the centre added below that
            // makes 13.
            for (int i = 0; i < 4; ++i) {
                const b2Vec2 v = b2Mul(xf, shape.m_vertices[i]), next = b2Mul(xf, shape.m_vertices[(i + 1) % 4]);
                marks.push_back(v);
                marks.push_back(0.5f * (v + next));
                marks.push_back({std::nextafter(v.x, 1e9f), std::nextafter(v.y, -1e9f)});
            }
            marks.push_back(b2Mul(xf, shape.m_centroid));
            auto any_point = [&] {
                // With 13 marks the pick runs from 0 to 15: 0 to 12 take a mark, and 13 to 15 a
                // random point within 3 units of the centre on each axis.
                const int pick = static_cast<int>(rng() % (marks.size() + 3));
                if (pick < static_cast<int>(marks.size())) return marks[static_cast<size_t>(pick)];
                const b2Vec2 mid = b2Mul(xf, shape.m_centroid);
                return b2Vec2(mid.x + real(-3, 3), mid.y + real(-3, 3));
            };
            for (int r = 0; r < 3000; ++r) {
                b2RayCastInput in;
                in.p1 = any_point();
                switch (r % 5) {
                    case 0: in.p2 = any_point(); break;  // mark to mark: along edges, through corners
                    case 1: {                            // straight across or up, either way, from +0 or -0
                        const float len = real(0.1f, 4) * (rng() % 2 ? 1.0f : -1.0f);
                        // One coordinate is copied unchanged, so the ray's direction has an exact
                        // zero on that axis and runs parallel to two sides of the box.
                        in.p2 = rng() % 2 ? b2Vec2(in.p1.x + len, in.p1.y) : b2Vec2(in.p1.x, in.p1.y + len);
                        break;
                    }
                    case 2: {  // past a mark, as the cone's rays run on past a corner
                        const b2Vec2 through = any_point();
                        // The factor of 1 to 3 ends the ray at the mark or beyond it. If both
                        // picks are the same mark, the ray has no length; such rays are tested as
                        // well.
                        in.p2 = in.p1 + real(1, 3) * (through - in.p1);
                        break;
                    }
                    default: {
                        const float turn = real(0, 6.2831853f), len = real(0.01f, 5);
                        in.p2 = {in.p1.x + len * std::cos(turn), in.p1.y + len * std::sin(turn)};
                    }
                }
                // A third of the rays run their full length; the others are clipped at a random
                // part of it.
                in.maxFraction = r % 3 == 0 ? 1.0f : real(0, 1);
                const Answer want = Library(*f, in);
                if (want.hit && r % 7 == 0) in.maxFraction = want.fraction;  // a clip right at the hit
                // Asked again because the clip may just have moved. Whether a hit exactly at the
                // clip still counts is left to Box2D, and both ways under test must agree with it.
                const Answer expected = Library(*f, in);
                Record general, plain;
                FixtureRay<Record>{general}.cast(collider, *f, in);
                // Both ends are moved into the body's space before they are subtracted, the order
                // Box2D's polygon cast uses. Far from the origin, as at x = 1031.37, in.p2 - in.p1
                // could round to other last bits.
                const b2Vec2 p1 = in.p1 - xf.p, d = (in.p2 - xf.p) - p1;
                FixtureRay<Record>{plain}.cast_box(collider, *f, in, box, p1, d, xf.q);
                ASSERT_EQ(general.got, expected) << "ray " << r;
                ASSERT_EQ(plain.got, expected) << "ray " << r;
                hits += expected.hit;
                ++tries;
            }
        }
        // Six cells with 3000 rays each make 18000 tries, so more than 900 must hit. Without this
        // the test could pass on misses alone.
        EXPECT_GT(hits, tries / 20);  // enough of them meet the boxes
    }
}

TEST(PhysicsBoxRay, OnlyUprightBoxesArePlain) {
    b2PolygonShape upright, turned, three;
    upright.SetAsBox(0.5f, 0.25f, b2Vec2(3, -1), 0);
    turned.SetAsBox(0.5f, 0.25f, b2Vec2(3, -1), 0.3f);
    const b2Vec2 corners[3] = {{0, 0}, {1, 0}, {0, 1}};
    three.Set(corners, 3);
    b2CircleShape round;
    round.m_radius = 0.5f;
    b2PolygonShape far_out;
    // At 3e30 neighbouring floats lie far more than 1 apart, so adding or taking away the half
    // width of 0.5 changes nothing and the left and right sides fall on the same number.
    far_out.SetAsBox(0.5f, 0.5f, b2Vec2(3e30f, 0), 0);
    b2World world(b2Vec2(0, 0));
    // A default body is static, at the origin and not turned, so the rows differ only in their
    // shapes.
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    const struct {
        const char* what;
        const b2Shape* shape;
        bool plain;
    } rows[] = {
        {"an upright box", &upright, true}, {"a turned box", &turned, false},       {"a triangle", &three, false},
        {"a circle", &round, false},        {"a box too far out", &far_out, false},
    };
    for (const auto& row : rows) {
        b2FixtureDef fd;
        fd.shape = row.shape;
        b2Fixture* f = body->CreateFixture(&fd);
        PlainBox box{};
        EXPECT_EQ(plain_box(*f, box), row.plain) << row.what;
        // The sides are the centre (3, -1) plus and minus the half sizes 0.5 and 0.25. These
        // numbers are exact in binary, so they can be compared with ==.
        if (row.plain) {
            EXPECT_EQ(box.left, 2.5f);
            EXPECT_EQ(box.right, 3.5f);
            EXPECT_EQ(box.bottom, -1.25f);
            EXPECT_EQ(box.top, -0.75f);
        }
    }
}
