// Contact reports: solid begin/stay/end with points, areas, kinematic pushers, shapes switched
// between solid and area while they overlap, hidden objects, and the layer matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/asset_error.hpp"
#include "engine/collider.hpp"
#include "engine/collision.hpp"
#include "engine/physics.hpp"
#include "engine/physics_contacts.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

using namespace engine;

namespace {

// Holds copies, with the other object kept by name, so a report can still be read after that
// object is destroyed.
struct Report {
    std::string kind;
    std::string other;
    std::vector<vec2> points;
    vec2 normal;
};

// Writes down every contact report its object gets.
class Probe : public Component {
public:
    // In order of arrival. Tests clear it between phases to check one phase by itself.
    std::vector<Report> log;
    void on_contact_begin(const Collision& c) override { add("begin", c); }
    void on_contact_stay(const Collision& c) override { add("stay", c); }
    void on_contact_end(const Collision& c) override { add("end", c); }
    void on_area_enter(const Collision& c) override { add("enter", c); }
    void on_area_exit(const Collision& c) override { add("exit", c); }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (auto& r : log) out.push_back(r.kind);
        return out;
    }
    int count(const std::string& kind) const {
        int n = 0;
        for (auto& r : log) n += r.kind == kind;
        return n;
    }
    // Returns null if no such report came. The pointer goes into the log, where a later report may
    // move the entries and a clear removes them, so use it before running more frames.
    const Report* first(const std::string& kind) const {
        for (auto& r : log)
            if (r.kind == kind) return &r;
        return nullptr;
    }

private:
    void add(const char* kind, const Collision& c) { log.push_back({kind, c.other->name(), c.points, c.normal}); }
};

// Keeps setting a velocity every physics step, as a walking actor does.
class Pusher : public Component {
public:
    // Read again on each physics step, so a test can turn or stop the object between two runs.
    vec2 velocity;
    // Needs a RigidBody on the same object, as the pointer is not checked. Because the velocity is
    // set anew each step, a body stopped by a wall keeps pressing against it and the contact goes
    // on.
    void on_physics_step() override { object().get_component<RigidBody>()->set_velocity(velocity); }
};

constexpr double kStep = 0.02;  // one frame = one physics step

struct Scene {
    World world;
    void run(int frames) {
        for (int i = 0; i < frames; ++i) world.frame(kStep);
    }
    // Adds the body, a round collider and a Probe. With the default radius two balls touch when
    // their centres are 1 apart, which the distances in the tests build on.
    SceneObject& ball(const char* name, vec2 at, BodyType type = BodyType::dynamic, float r = 0.5f) {
        SceneObject& o = world.create_object(name);
        o.set_position(at);
        o.add_component<RigidBody>(type);
        o.add_component<CircleCollider>(r);
        o.add_component<Probe>();
        return o;
    }
    // Unlike ball, adds no RigidBody. The box is centred on its position, so a unit wall at x = 2
    // spans 1.5 to 2.5.
    SceneObject& wall(const char* name, vec2 at, vec2 size = {1, 1}, bool trigger = false) {
        SceneObject& o = world.create_object(name);
        o.set_position(at);
        o.add_component<BoxCollider>(size).is_trigger = trigger;
        o.add_component<Probe>();
        return o;
    }
};

// The object must carry a Probe, as those made by ball and wall do; the pointer is not checked.
Probe& probe(SceneObject& o) { return *o.get_component<Probe>(); }

}  // namespace

TEST(PhysicsContacts, SolidContactBeginsStaysAndEndsWithPointsOnBothObjects) {
    Scene s;
    SceneObject& a = s.ball("A", {0, 0});
    SceneObject& b = s.wall("B", {2, 0});  // left face at x = 1.5
    auto& push = a.add_component<Pusher>();
    push.velocity = {2, 0};
    // At 0.04 a frame A needs 25 frames to close the gap of 1 between its edge and the wall. About
    // 15 frames of contact remain, enough for the more than 5 stays asked for below.
    s.run(40);

    const Report* begin = probe(a).first("begin");
    // Asserted, not just expected, since the lines below read through the pointer.
    ASSERT_NE(begin, nullptr);
    EXPECT_EQ(begin->other, "B");
    ASSERT_FALSE(begin->points.empty());
    EXPECT_NEAR(begin->points[0].x, 1.5f, 0.05f);
    EXPECT_NEAR(begin->points[0].y, 0.0f, 0.05f);
    EXPECT_NEAR(begin->normal.x, 1.0f, 1e-3f);  // from A towards B
    EXPECT_NEAR(a.position().x, 1.0f, 0.05f);   // stopped by the wall
    EXPECT_GT(probe(a).count("stay"), 5);
    EXPECT_FALSE(probe(a).first("stay")->points.empty());

    const Report* b_begin = probe(b).first("begin");
    ASSERT_NE(b_begin, nullptr);
    EXPECT_EQ(b_begin->other, "A");
    // The same contact told from B's side, so the normal points the other way, from B towards A.
    EXPECT_NEAR(b_begin->normal.x, -1.0f, 1e-3f);
    EXPECT_EQ(probe(b).count("stay"), probe(a).count("stay"));

    // Ten frames back take A about 0.4 clear of the wall. That must give one end on each side and
    // no second begin.
    push.velocity = {-2, 0};
    s.run(10);
    EXPECT_EQ(probe(a).count("begin"), 1);
    EXPECT_EQ(probe(a).count("end"), 1);
    EXPECT_EQ(probe(b).count("end"), 1);
    EXPECT_EQ(probe(a).kinds().back(), "end");
    // A solid contact must not be reported as an area as well.
    EXPECT_EQ(probe(a).count("enter") + probe(a).count("exit"), 0);
}

TEST(PhysicsContacts, AreaReportsEnterAndExitAndPushesNothing) {
    Scene s;
    SceneObject& a = s.ball("A", {0, 0});
    SceneObject& b = s.wall("B", {2, 0}, {1, 1}, true);
    // A overlaps the area from x = 1, where its edge reaches 1.5, until x = 3, where its other
    // edge leaves 2.5. It ends near x = 4.
    a.add_component<Pusher>().velocity = {2, 0};
    s.run(100);  // two units, one past the area
    // Comparing the whole list also shows that no solid report came and that nothing is sent while
    // A is inside.
    EXPECT_EQ(probe(a).kinds(), (std::vector<std::string>{"enter", "exit"}));
    EXPECT_EQ(probe(b).kinds(), (std::vector<std::string>{"enter", "exit"}));
    EXPECT_GT(a.position().x, 3.0f);

    // A position set by code reaches the body before the next step.
    a.get_component<Pusher>()->velocity = {};
    a.set_position({2, 0.2f});
    s.run(1);
    EXPECT_EQ(probe(a).kinds().back(), "enter");
    // Put 0.2 off the area's middle and overlapping it, A stays where it was set. A solid box
    // would have pushed it out.
    EXPECT_NEAR(a.position().x, 2.0f, 1e-4f);
}

TEST(PhysicsContacts, PointsAgainstATileMapFallInTheTouchedCell) {
    struct Case {
        const char* what;
        vec2 start, velocity;
        vec3i tree;
    } cases[] = {
        {"from the left", {1.5f, 3.5f}, {2, 0}, {4, 3, 0}},
        {"from the right", {7.5f, 3.5f}, {-2, 0}, {4, 3, 0}},
        {"from above", {4.5f, 6.5f}, {0, -2}, {4, 3, 0}},
        {"from below, between two trees", {5.0f, 0.5f}, {0, 2}, {5, 3, 0}},
    };
    // Each start is 2.1 units short of touching, about 53 frames at 0.04 a frame, so 100 frames
    // leave plenty of time in contact.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s;
        SceneObject& trees = s.world.create_object("Trees");
        TileMap& map = trees.add_component<TileMap>();
        map.set_tileset({{0, "tree", "Tree"}});
        map.set_tile({4, 3, 0}, 0);
        // In the first three cases this is the same cell again and the map holds one tree. Only
        // the last case adds a second, at (5, 3), and A comes up along the border between the two.
        map.set_tile(c.tree, 0);
        trees.add_component<TileMapCollider>();
        SceneObject& a = s.ball("A", c.start, BodyType::dynamic, 0.4f);
        a.add_component<Pusher>().velocity = c.velocity;
        s.run(100);
        const Report* begin = probe(a).first("begin");
        ASSERT_NE(begin, nullptr);
        ASSERT_FALSE(begin->points.empty());
        // Goes through the points of every report, not just the first. A touched face is the
        // border between the tree's cell and an empty one, so a point even slightly outside would
        // look up the empty cell and fail.
        for (const Report& r : probe(a).log)
            for (vec2 p : r.points)
                EXPECT_TRUE(map.has_tile(map.world_to_cell(p))) << r.kind << " " << p.x << ", " << p.y;
    }
}

TEST(PhysicsContacts, KinematicShapeMovingIntoDynamicBodyPushesIt) {
    Scene s;
    SceneObject& k = s.ball("K", {0, 0}, BodyType::kinematic);
    SceneObject& d = s.ball("D", {1.5f, 0});
    // Set once and without a Pusher, since a kinematic body keeps its velocity through contacts.
    k.get_component<RigidBody>()->set_velocity({2, 0});
    s.run(30);
    EXPECT_EQ(probe(d).count("begin"), 1);
    EXPECT_EQ(probe(k).count("begin"), 1);
    EXPECT_EQ(probe(d).first("begin")->other, "K");
    // 30 frames of 0.02 s at speed 2 make 1.2 units. The gap of 0.5 closes after about 13 frames,
    // and K goes on at the same speed.
    EXPECT_NEAR(k.position().x, 30 * kStep * 2, 1e-3f);  // nothing stops a kinematic body
    EXPECT_GT(d.position().x, k.position().x + 0.9f);    // the dynamic one was pushed ahead of it
}

TEST(PhysicsContacts, SwitchingBetweenSolidAndAreaWhileOverlappingEndsOneKindAndBeginsTheOther) {
    Scene s;
    SceneObject& a = s.ball("A", {0, 0});
    // A reaches x = 0.5 and B begins at 0.3, so they overlap by 0.2 without anything moving.
    SceneObject& b = s.wall("B", {0.8f, 0}, {1, 1}, true);  // overlapping from the start
    auto* box = b.get_component<BoxCollider>();
    s.run(1);
    EXPECT_EQ(probe(a).kinds(), (std::vector<std::string>{"enter"}));

    probe(a).log.clear();
    probe(b).log.clear();
    // Only the flag on the component changes; nobody moves. The next frame must close the area
    // kind before it opens the solid one, so a listener never holds both for one pair.
    box->is_trigger = false;
    s.run(1);
    // Asserted because the next line reads the second entry of the log.
    ASSERT_EQ(probe(a).kinds(), (std::vector<std::string>{"exit", "begin"}));
    EXPECT_FALSE(probe(a).log[1].points.empty());
    EXPECT_EQ(probe(b).kinds(), (std::vector<std::string>{"exit", "begin"}));

    probe(a).log.clear();
    // One solid frame has not pushed A clear of B, so after the end there is still an overlap to
    // enter.
    box->is_trigger = true;
    s.run(1);
    EXPECT_EQ(probe(a).kinds(), (std::vector<std::string>{"end", "enter"}));
}

TEST(PhysicsContacts, HiddenObjectEndsItsContactsAndComesBackWhenShown) {
    Scene s;
    SceneObject& a = s.ball("A", {0, 0});
    SceneObject& b = s.wall("B", {0.9f, 0});
    s.run(3);
    ASSERT_EQ(probe(a).count("begin"), 1);

    probe(a).log.clear();
    probe(b).log.clear();
    b.set_active(false);
    // Two frames, to show that the end comes once and is not repeated while B stays hidden.
    s.run(2);
    EXPECT_EQ(probe(a).kinds(), (std::vector<std::string>{"end"}));
    EXPECT_TRUE(probe(b).log.empty());  // hidden objects hear nothing
    // The circle spans x from 0.7 to 1.3, inside B's place and clear of A, which reaches only to
    // about 0.5. An empty answer means that the hidden shape is gone from queries too.
    EXPECT_TRUE(s.world.physics().overlap_circle({1, 0}, 0.3f).empty());

    b.set_active(true);
    s.run(1);
    // A's log was not cleared, so the end from the hiding is still in front. B's log was empty, so
    // it holds the begin alone.
    EXPECT_EQ(probe(a).kinds(), (std::vector<std::string>{"end", "begin"}));
    EXPECT_EQ(probe(b).kinds(), (std::vector<std::string>{"begin"}));
}

TEST(PhysicsContacts, RemovingAColliderDuringAContactReportsNothingAboutIt) {
    Scene s;
    SceneObject& a = s.ball("A", {0, 0});
    SceneObject& b = s.wall("B", {0.9f, 0});
    s.run(2);
    s.world.destroy(b);
    s.run(3);
    EXPECT_EQ(probe(a).count("begin"), 1);
    EXPECT_EQ(probe(a).count("end"), 0);  // no report may name an object that is gone
    // Only A's body is left; B's went with its object.
    EXPECT_EQ(s.world.physics().body_count(), 1u);
}

// Writes every report its object gets into one journal shared by the scene, as "self kind other".
class Journal : public Component {
public:
    // Not owned. Must be set before the first report arrives, as add writes through it unchecked.
    std::vector<std::string>* out = nullptr;
    void on_contact_begin(const Collision& c) override { add("begin", c); }
    void on_contact_end(const Collision& c) override { add("end", c); }
    void on_area_enter(const Collision& c) override { add("enter", c); }
    void on_area_exit(const Collision& c) override { add("exit", c); }

private:
    void add(const char* kind, const Collision& c) {
        out->push_back(object().name() + " " + kind + " " + c.other->name());
    }
};

TEST(PhysicsContacts, AStepReportsWhatEndedFirstThenPairByPairInTheOrderTheyWereMade) {
    Scene s;
    std::vector<std::string> journal;
    // Made in this order, so Y's pairs come before X's and X's before Z's.
    SceneObject& y = s.wall("Y", {10, 0}, {1, 1}, true);
    // The order of creation is what this test is about: moving one of these lines changes the
    // journal expected below.
    SceneObject& x = s.wall("X", {0, 0}, {1, 1}, true);
    SceneObject& z = s.wall("Z", {20, 0}, {1, 1}, true);
    SceneObject& a = s.ball("A", {0, 0}, BodyType::dynamic, 0.3f);
    SceneObject& b = s.ball("B", {20, 0}, BodyType::dynamic, 0.3f);
    for (SceneObject* o : {&y, &x, &z, &a, &b}) o->add_component<Journal>().out = &journal;
    s.run(1);
    // X's pair comes before Z's, and within a pair the object made first hears first: X before A,
    // then A before X.
    EXPECT_EQ(journal, (std::vector<std::string>{"X enter A", "A enter X", "Z enter B", "B enter Z"}));

    // A leaves X for Y, B leaves Z, in one step: both exits come before Y's enter.
    journal.clear();
    a.set_position({10, 0});
    b.set_position({40, 0});
    s.run(1);
    // Y was made first, so one sort of all six reports by pair would put its enter at the top.
    // Instead the exits come first, in pair order among themselves, and the enter follows.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"X exit A", "A exit X", "Z exit B", "B exit Z", "Y enter A", "A enter Y"}));
    journal.clear();
    // A is still inside Y, and resting in an area adds nothing to the journal.
    s.run(2);
    EXPECT_TRUE(journal.empty());
}

// A step's touching contacts are put in pair order before they are compared with the last step's:
// the order must be the one a comparison sort gives, ties kept in the contact list's order, for
// lists short and long and ranks that differ in any of their bytes.
TEST(PhysicsContacts, ContactsSortByPairThenByListOrder) {
    using physics_detail::RankedContact;
    std::mt19937_64 rng(13);
    // The first id fills the upper 32 bits and the second the lower, so comparing ranks as numbers
    // compares a first and then b. For ids = 6, b falls in 2 to 6 and a in 1 to b - 1. A shift of
    // 48 drops a out of the 64 bits and moves b, at most 200 in that case, to bits 48 to 55,
    // leaving all others zero.
    auto pairs = [&](size_t n, uint64_t ids, int shift) {  // keys (a, b) with a < b <= ids
        std::vector<uint64_t> ranks;
        for (size_t i = 0; i < n; ++i) {
            const uint64_t b = 2 + rng() % (ids - 1), a = 1 + rng() % (b - 1);
            ranks.push_back((a << 32 | b) << shift);
        }
        return ranks;
    };
    struct Case {
        const char* name;
        std::function<std::vector<uint64_t>()> ranks;
    } cases[] = {
        {"none", [] { return std::vector<uint64_t>{}; }},
        {"one", [] { return std::vector<uint64_t>{7}; }},
        {"a short list", [&] { return pairs(40, 30, 0); }},
        {"a few hundred", [&] { return pairs(400, 300, 0); }},
        {"every contact of one pair", [] { return std::vector<uint64_t>(600, uint64_t{5} << 32 | 9); }},
        {"a few pairs, many contacts each", [&] { return pairs(700, 6, 0); }},
        {"a stage's worth of ids", [&] { return pairs(1000, 2200, 0); }},
        {"ids of all 32 bits", [&] { return pairs(2000, UINT32_MAX, 0); }},
        {"ranks apart in their top bytes only", [&] { return pairs(600, 200, 48); }},
        {"one rank apart from the rest",
         [] {
             std::vector<uint64_t> r(600, uint64_t{3} << 32 | 4);
             // The odd one is the smallest rank, so it must move from place 117 to the front while
             // the 599 equal ones keep their order.
             r[117] = uint64_t{2} << 32 | 4;
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RankedContact> list, room;
        // The order is the entry's index in the list, taken before it is added, so no two entries
        // are fully equal.
        for (uint64_t rank : c.ranks()) list.push_back({rank, static_cast<uint32_t>(list.size())});
        std::vector<RankedContact> want = list;
        // Ties are broken by order, which leaves just one correct result. That matters because
        // std::sort by itself does not keep equal elements in place.
        std::sort(want.begin(), want.end(), [](const RankedContact& x, const RankedContact& y) {
            return x.rank < y.rank || (x.rank == y.rank && x.order < y.order);
        });
        // The result is read from list, whatever sort_ranked leaves in room.
        physics_detail::sort_ranked(list, room);
        // Asserted because the loop reads want at the same indexes.
        ASSERT_EQ(list.size(), want.size());
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].rank, want[i].rank) << "at " << i;
            EXPECT_EQ(list[i].order, want[i].order) << "at " << i;
        }
    }
}

TEST(PhysicsContacts, ABodyOnTwoTilesGetsOneReportWithBothTilesPoints) {
    Scene s;
    SceneObject& trees = s.world.create_object("Trees");
    TileMap& map = trees.add_component<TileMap>();
    map.set_tileset({{0, "tree", "Tree"}});
    map.set_tile({4, 3, 0}, 0);
    map.set_tile({5, 3, 0}, 0);
    trees.add_component<TileMapCollider>();
    // The ball spans x from 4.6 to 5.4 and reaches down to y = 3.9, 0.1 into both tiles, whose
    // tops are at y = 4.
    SceneObject& a = s.ball("A", {5.0f, 4.3f}, BodyType::dynamic, 0.4f);  // over the edge between the two
    s.run(1);
    // Two tiles are touched, but reports go by pair of objects, so there is one begin, and in the
    // next step one stay.
    ASSERT_EQ(probe(a).kinds(), (std::vector<std::string>{"begin"}));
    const Report& begin = probe(a).log[0];
    EXPECT_EQ(begin.other, "Trees");
    ASSERT_EQ(begin.points.size(), 2u);  // one from each tile's contact
    for (vec2 p : begin.points) EXPECT_TRUE(map.has_tile(map.world_to_cell(p))) << p.x << ", " << p.y;
    s.run(1);
    EXPECT_EQ(probe(a).kinds(), (std::vector<std::string>{"begin", "stay"}));
}

TEST(PhysicsContacts, LayerMatrixDecidesWhichLayersMeet) {
    auto json = nlohmann::json::parse(R"({
        "names": ["Default", "Player", "Wolf", "Ghost"],
        "matrix": { "Player": ["Default", "Wolf"], "Ghost": [] } })");
    // A layer's number is its place in the list of names: Default 0, Player 1, Wolf 2, Ghost 3.
    LayerTable t = load_layers(json);
    EXPECT_TRUE(t.collide(1, 2));
    EXPECT_TRUE(t.collide(2, 1));  // listing one way is enough
    // Wolf is not listed with itself, so two wolves do not meet.
    EXPECT_FALSE(t.collide(2, 2));
    EXPECT_FALSE(t.collide(3, 1));
    // "Nobody" is no layer and adds no bit; Wolf and Ghost give 4 | 8 = 12.
    EXPECT_EQ(t.mask({"Wolf", "Ghost", "Nobody"}), (1u << 2) | (1u << 3));

    Scene s;
    s.world.physics().set_layers(t);
    SceneObject& player = s.ball("P", {0, 0});
    SceneObject& ghost = s.ball("G", {0.5f, 0});
    SceneObject& wolf = s.ball("W", {0, 0.6f});
    // The layers are set before the first frame, so no step runs with all three still on the layer
    // they were created with.
    player.set_layer(1);
    ghost.set_layer(3);
    wolf.set_layer(2);
    s.run(2);
    // The ghost lies 0.5 from P and about 0.78 from W, closer than the 1.0 at which two balls
    // touch, so only the matrix keeps its log empty.
    EXPECT_EQ(probe(ghost).log.size(), 0u);
    EXPECT_EQ(probe(wolf).count("begin"), 1);
    EXPECT_EQ(probe(wolf).first("begin")->other, "P");
}

// Each row breaks one thing and asks for the part of the message that names it. Keys are dotted
// paths with list places counted from zero: "layers.matrix.Wolf[1]" is the second entry in Wolf's
// list.
TEST(PhysicsContacts, BrokenLayerTablesNameTheKeyAndWhatWasExpected) {
    struct Case {
        const char* json;
        const char* expected;
    } cases[] = {
        {R"([])", "key \"layers\": expected an object"},
        {R"({"matrix": {}})", "key \"layers.names\": expected a list"},
        {R"({"names": [], "matrix": {}})", "expected 1 to 16 names"},
        {R"({"names": ["a","b","c","d","e","f","g","h","i","j","k","l","m","n","o","p","q"], "matrix": {}})",
         "found 17"},
        {R"({"names": ["Default", 3], "matrix": {}})", "key \"layers.names[1]\": expected a string"},
        {R"({"names": ["Wolf", "Wolf"], "matrix": {}})", "\"Wolf\" is named twice"},
        {R"({"names": ["Default"]})", "key \"layers.matrix\": expected an object"},
        {R"({"names": ["Default"], "matrix": {"Wulf": []}})", "unknown layer \"Wulf\" (the layers are: Default)"},
        {R"({"names": ["Default"], "matrix": {"Default": "Default"}})",
         "key \"layers.matrix.Default\": expected a list"},
        {R"({"names": ["Default", "Wolf"], "matrix": {"Wolf": ["Default", "Hous"]}})",
         "key \"layers.matrix.Wolf[1]\": unknown layer \"Hous\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            load_layers(nlohmann::json::parse(c.json), "templates.json");
            // Reached only if load_layers accepts the broken table; without this line such a row
            // would pass in silence.
            ADD_FAILURE() << "no error";
        } catch (const AssetError& e) {
            std::string msg = e.what();
            // rfind with start 0 looks only at the very beginning of the text, so the message has
            // to open with the source name passed in above.
            EXPECT_EQ(msg.rfind("templates.json: ", 0), 0u) << msg;
            EXPECT_NE(msg.find(c.expected), std::string::npos) << msg;
        }
    }
}
