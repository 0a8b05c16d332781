// The wolf's two ways of seeing: the eyes' search (angle test, line of sight, the farmer before
// houses) and the sight cone's rays and mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "actor_world_test.hpp"
#include "engine/destination_setter.hpp"
#include "engine/sprite.hpp"
#include "wolves/EnemySight.hpp"
#include "wolves/FieldOfView.hpp"

using namespace actortest;
using Mode = WolfMgr::TrackMode;

namespace {

vec3 Compass(float degrees, float length) {
    float r = degrees * engine::deg_to_rad;
    return {std::sin(r) * length, std::cos(r) * length, 0};
}

vec3 Plane(float degrees, float length) {
    float r = degrees * engine::deg_to_rad;
    return {std::cos(r) * length, std::sin(r) * length, 0};
}

FieldOfView& Eyes(ActorWorld& w, float viewAngle = 90) {
    SceneObject& eye = w.world.create_object("Eye");
    auto& fov = eye.add_component<FieldOfView>();
    fov.viewRadius = 5;
    fov.sightDegree = 0;
    fov.viewAngle = viewAngle;
    fov.targetMask = GameLayers().mask({"Player", "House"});
    fov.obstacleMask = GameLayers().mask({"Tree", "Obstacle"});
    return fov;
}

}  // namespace

TEST(WolfVision, TheEyesSeeAQuarterTurnAroundUpWithAFreeLine) {
    struct Case {
        const char* what;
        vec3 at;
        bool tree;  // a tree halfway
        bool seen;
    };
    const Case cases[] = {
        {"straight up", Compass(0, 3), false, true},   {"44 right", Compass(44, 3), false, true},
        {"44 left", Compass(-44, 3), false, true},     {"46 right", Compass(46, 3), false, false},
        {"46 left", Compass(-46, 3), false, false},    {"below", Compass(180, 3), false, false},
        {"out of reach", Compass(0, 6), false, false}, {"behind a tree", Compass(10, 3), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActorWorld w;
        FieldOfView& fov = Eyes(w);
        SceneObject& target = w.Thing("Farmer", "Player", "Player", c.at);
        if (c.tree) w.Thing("Tree", "Tree", "Tree", c.at * 0.5f, 0.3f);
        w.Frames(1);
        fov.FindVisibleTargets();
        bool seen = fov.visibleTarget.size() == 1 && fov.visibleTarget[0] == &target;
        EXPECT_EQ(seen, c.seen);
        EXPECT_EQ(fov.visibleTarget.empty(), !c.seen);
    }
}

TEST(WolfVision, TheDebugLinesFollowTheRoundedResolution) {
    struct Case {
        float viewAngle, resolution;
        size_t lines;
    };
    for (Case c : {Case{90, 0.1f, 9}, Case{5, 0.1f, 0}, Case{15, 0.1f, 2}, Case{25, 0.1f, 2}, Case{90, 0, 0}}) {
        ActorWorld w;
        FieldOfView& fov = Eyes(w, c.viewAngle);
        fov.meshResolution = c.resolution;
        fov.DrawFieldOfView();
        EXPECT_EQ(fov.DebugLines().size(), c.lines) << c.viewAngle << " x " << c.resolution;
    }
    // A line that meets a tree stops there.
    ActorWorld w;
    FieldOfView& fov = Eyes(w, 20);
    fov.meshResolution = 0.05f;  // one line, along the left edge
    w.Thing("Tree", "Tree", "Tree", Compass(-10, 2.3f), 0.3f);
    w.Frames(1);
    fov.DrawFieldOfView();
    ASSERT_EQ(fov.DebugLines().size(), 1u);
    EXPECT_NEAR(engine::distance(fov.DebugLines()[0].from, fov.DebugLines()[0].to), 2.0f, 0.05f);
}

TEST(WolfVision, TheViewLinesAreMadeOnlyForTheDevelopersOverlay) {
    ActorWorld w;
    FieldOfView& fov = Eyes(w, 90);
    w.Frames(2);
    EXPECT_TRUE(fov.DebugLines().empty()) << "the overlay is off: nothing is cast for it";
    EXPECT_TRUE(w.world.debug().lines().empty());
    w.world.debug().set_on(true);
    w.Frames(1);
    EXPECT_EQ(fov.DebugLines().size(), 9u);
    EXPECT_EQ(w.world.debug().lines().size(), 9u);  // handed to the overlay for this frame
    w.Frames(1);
    EXPECT_EQ(w.world.debug().lines().size(), 9u) << "each frame draws its own, none pile up";
}

TEST(WolfVision, TheFarmerWinsOverAHouseWhicheverIsListedFirst) {
    for (bool houseFirst : {true, false}) {
        SCOPED_TRACE(houseFirst ? "house first" : "farmer first");
        ActorWorld w;
        StageRig rig(w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 1);
        WolfMgr& wolf = rig.Wolf();
        vec3 at = wolf.object().position();
        // The physics lists colliders in the order they were made: the pooled houses come after
        // the stage's farmer and before a farmer made now.
        SceneObject* house = rig.House(1, at + Compass(-20, 3));
        SceneObject& farmer =
            houseFirst ? w.Thing("Farmer", "Player", "Player", at + Compass(20, 3)) : rig.player->object();
        farmer.set_position(at + Compass(20, 3));
        w.Seconds(0.25);  // one search
        EXPECT_EQ(wolf.curTrackingMode, Mode::PlayerTracking);
        EXPECT_EQ(wolf.targetObj->target, &farmer);
        // A house seen first began a rush that the farmer broke off; seen after him it was refused.
        EXPECT_EQ(wolf.TrackingHouse, houseFirst ? house->child(0) : nullptr);
    }
}

namespace {

struct Cone {
    ActorWorld w;
    StageRig rig{w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 1};
    WolfMgr& wolf = rig.Wolf();
    vec3 at = wolf.object().position();
};

}  // namespace

TEST(WolfSightCone, ARayThatReachesTheFarmerBeforeAnyTreeStartsAChase) {
    // Before the wolf first moves its cone runs from due right clockwise to -80 degrees.
    struct Case {
        const char* what;
        float angle, farmer;
        float tree;  // 0: none
        bool hunted;
    };
    const Case cases[] = {{"2 units on a ray", -40, 2, 0, true},
                          {"3.5 units", -40, 3.5f, 0, false},
                          {"behind a tree", -40, 2.4f, 1.3f, false},
                          {"before a tree", -40, 1.3f, 2.4f, true},
                          {"outside the cone", 40, 2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cone k;
        k.w.Thing("Farmer", "Player", "Player", k.at + Plane(c.angle, c.farmer), 0.25f);
        if (c.tree > 0) k.w.Thing("Tree", "Tree", "Tree", k.at + Plane(c.angle, c.tree), 0.3f);
        k.w.Frames(2);
        EXPECT_EQ(k.wolf.curTrackingMode == Mode::PlayerTracking, c.hunted);
    }
}

TEST(WolfSightCone, TheMeshIsAFanOf21RaysCutByObstacles) {
    Cone k;
    auto* display = k.wolf.view->object().get_component<engine::MeshDisplay>();
    SceneObject& rock = k.w.Thing("Rock", "Untagged", "Obstacle", k.at + Plane(0, 1.5f), 0.3f);
    k.w.Frames(2);
    // No farmer in reach: the rays wait for the cone to be drawn, and are cast from where the wolf
    // stood in its frame wherever it is when drawn.
    ASSERT_NE(display, nullptr);
    ASSERT_TRUE(display->shape_pending());
    SceneObject& body = *k.wolf.view->pos;
    body.set_position(k.at + vec3{5, 5, 0});
    display->shape_now();
    body.set_position(k.at);
    EXPECT_FALSE(display->shape_pending());
    const SightMesh& mesh = *k.wolf.view->mesh;
    ASSERT_EQ(mesh.vertices.size(), 22u);
    ASSERT_EQ(mesh.uv.size(), 22u);
    ASSERT_EQ(mesh.triangles.size(), 60u);
    EXPECT_EQ(mesh.vertices[0], k.at);
    EXPECT_EQ((std::vector<int>(mesh.triangles.begin(), mesh.triangles.begin() + 6)),
              (std::vector<int>{0, 1, 2, 0, 2, 3}));
    for (int t = 0; t < 20; ++t) {  // each triangle joins the apex and two neighbouring rays' ends
        EXPECT_EQ(mesh.triangles[3 * t], 0) << t;
        EXPECT_EQ(mesh.triangles[3 * t + 1], t + 1) << t;
        EXPECT_EQ(mesh.triangles[3 * t + 2], t + 2) << t;
    }
    // The first ray (due right) meets the rock; the last one runs its full 3 units at -80 degrees.
    EXPECT_NEAR(mesh.vertices[1].x - k.at.x, 1.2f, 0.02f);
    EXPECT_EQ(mesh.vertices[1].z, 0);
    vec3 last = k.at + Plane(-80, 3);
    EXPECT_NEAR(mesh.vertices[21].x, last.x, 1e-4f);
    EXPECT_NEAR(mesh.vertices[21].y, last.y, 1e-4f);
    EXPECT_EQ(display->vertices.size(), 22u);
    EXPECT_EQ(display->triangles, mesh.triangles);

    // Heading straight up turns the fan to run from 90 down to 10 degrees.
    rock.set_active(false);
    k.wolf.view->SetAimDirection({0, 1, 0});
    k.w.Frames(1);
    display->shape_now();
    vec3 first = k.at + Plane(90, 3), end = k.at + Plane(10, 3);
    EXPECT_NEAR(k.wolf.view->mesh->vertices[1].y, first.y, 1e-4f);
    EXPECT_NEAR(k.wolf.view->mesh->vertices[21].x, end.x, 1e-4f);
    EXPECT_EQ(display->vertices.size(), 22u);
    EXPECT_EQ(display->vertices[1], k.wolf.view->mesh->vertices[1].xy());
    EXPECT_EQ(display->triangles, k.wolf.view->mesh->triangles);
    EXPECT_EQ(display->triangles.size(), 60u);
}

// Showing a mesh gives the display the mesh's triangles whatever it held: another fan's, an edited
// copy of the same size, more or fewer; a mesh changed in place is followed at its next showing.
TEST(WolfSightCone, TheDisplayTakesTheMeshsTrianglesWhateverItHeld) {
    struct Case {
        const char* name;
        std::vector<int> shown, mesh;
    };
    const Case cases[] = {
        {"an empty display", {}, {0, 1, 2, 0, 2, 3}},
        {"the same count in another order", {0, 2, 1, 0, 3, 2}, {0, 1, 2, 0, 2, 3}},
        {"one index changed", {0, 1, 2, 0, 2, 4}, {0, 1, 2, 0, 2, 3}},
        {"more triangles than the mesh", {0, 1, 2, 0, 2, 3, 0, 3, 4}, {0, 1, 2}},
        {"a mesh emptied", {0, 1, 2}, {}},
        {"the same triangles", {0, 1, 2, 0, 2, 3}, {0, 1, 2, 0, 2, 3}},
    };
    ActorWorld w;
    auto& display = w.world.create_object("Fan").add_component<engine::MeshDisplay>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SightMesh mesh;
        mesh.triangles = c.mesh;
        mesh.vertices.assign(5, vec3{1, 2, 0});
        display.triangles = c.shown;
        mesh.ShowOn(&display);
        EXPECT_EQ(display.triangles, c.mesh);
        EXPECT_EQ(display.vertices, std::vector<engine::vec2>(5, engine::vec2{1, 2}));
        // The mesh changed in place after it was shown: the next showing follows it.
        for (int& t : mesh.triangles) t += 1;
        mesh.ShowOn(&display);
        EXPECT_EQ(display.triangles, mesh.triangles);
    }
}

// The cone keeps the rays of its last two aims: turning back and forth between two, and on to a
// third, every frame's fan runs from the aim of that frame.
TEST(WolfSightCone, TurningBackAndForthTheFanFollowsEveryAim) {
    Cone k;
    const float aims[] = {0, 90, 0, 90, 90, 200, 0, 200, 90};
    for (float aim : aims) {
        SCOPED_TRACE(aim);
        k.wolf.view->SetStartingAngle(aim);
        k.w.Frames(1);
        k.wolf.view->object().get_component<engine::MeshDisplay>()->shape_now();
        const std::vector<vec3>& v = k.wolf.view->mesh->vertices;
        ASSERT_EQ(v.size(), 22u);
        for (int ray : {0, 10, 20}) {
            const vec3 end = k.at + Plane(aim - 4.0f * static_cast<float>(ray), 3);
            EXPECT_NEAR(v[ray + 1].x, end.x, 1e-4f) << ray;
            EXPECT_NEAR(v[ray + 1].y, end.y, 1e-4f) << ray;
        }
    }
}

// The eyes hang beside the wolf: its death hides it for five seconds, and its next life looks
// around as the first did.
TEST(WolfVision, ARevivedWolfStillLooksAroundWithItsEyes) {
    ActorWorld w;
    StageRig rig(w, {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}}, 1);
    WolfMgr& wolf = rig.Wolf();
    SceneObject* eyes = w.world.find("WolfVision");
    ASSERT_NE(eyes, nullptr);
    FieldOfView* fov = eyes->get_component<FieldOfView>();
    ASSERT_NE(fov, nullptr);
    SceneObject& farmer = rig.player->object();
    for (int life = 1; life <= 3; ++life) {
        SCOPED_TRACE("life " + std::to_string(life));
        wolf.LoseHealth(wolf.Health);
        w.Seconds(1.1);  // the death animation, then out of play
        ASSERT_FALSE(wolf.object().active());
        farmer.set_position(eyes->position() + Compass(20, 3));
        w.Seconds(0.5);
        EXPECT_TRUE(fov->visibleTarget.empty()) << "a wolf between lives sees nothing";
        w.Seconds(4.7);  // back in play
        ASSERT_TRUE(wolf.object().active());
        w.Frames(1);
        EXPECT_EQ(eyes->position(), wolf.object().position()) << "the eyes follow the body";
        farmer.set_position(eyes->position() + Compass(20, 3));
        w.Seconds(0.25);  // one search
        EXPECT_NE(std::find(fov->visibleTarget.begin(), fov->visibleTarget.end(), &farmer), fov->visibleTarget.end());
        farmer.set_position(StageRig::kFarAway);
    }
}
