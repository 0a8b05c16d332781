// Scene objects: world placement under turned and mirrored parents, re-parenting, finding.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {

// Degrees folded into (-180, 180].
float fold(float deg) {
    float d = std::fmod(deg, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

TEST(SceneObject, WorldPlacementHoldsUnderTurnedAndMirroredParents) {
    struct Case {
        const char* name;
        vec3 position;
        float rotation;
        vec3 scale;
    };
    const Case parents[] = {
        {"plain", {0, 0, 0}, 0, {1, 1, 1}},
        {"moved and turned", {2, -1, 0}, 90, {1, 1, 1}},
        {"scaled", {1, 1, 0}, 30, {2, 2, 1}},
        {"mirrored, as an actor facing left", {3, 4, 0}, 0, {-1, 1, 1}},
        {"mirrored and turned", {-2, 5, 0}, 20, {-1, 1, 1}},
        {"mirrored upside down", {0, 1, 0}, 45, {1, -1, 1}},
    };
    for (const Case& c : parents) {
        SCOPED_TRACE(c.name);
        World w;
        SceneObject& parent = w.create_object("parent");
        parent.set_local_position(c.position);
        parent.set_local_rotation({0, 0, c.rotation});
        parent.set_local_scale(c.scale);
        SceneObject& child = parent.add_child("child");

        child.set_position({5, 3, 0});
        child.set_rotation_z(50);
        EXPECT_NEAR(child.position().x, 5, 1e-4);
        EXPECT_NEAR(child.position().y, 3, 1e-4);
        EXPECT_NEAR(fold(child.rotation_z()), 50, 1e-3);

        // Moving it to another parent and back to the root keeps where it is and how it is turned.
        SceneObject& other = w.create_object("other");
        other.set_local_position({-4, 2, 0});
        other.set_local_rotation({0, 0, -70});
        child.set_parent(&other);
        EXPECT_NEAR(child.position().x, 5, 1e-4);
        EXPECT_NEAR(child.position().y, 3, 1e-4);
        EXPECT_NEAR(fold(child.rotation_z()), 50, 1e-3);
        child.set_parent(&parent);
        child.set_parent(nullptr);
        EXPECT_NEAR(child.local_position().x, 5, 1e-4);
        EXPECT_NEAR(child.local_position().y, 3, 1e-4);
        EXPECT_NEAR(fold(child.rotation_z()), 50, 1e-3);
    }
}

TEST(SceneObject, AnObjectCannotBeMovedInsideItself) {
    World w;
    w.log().capture(true);
    SceneObject& root = w.create_object("root");
    SceneObject& child = root.add_child("child");
    SceneObject& grandchild = child.add_child("grandchild");
    root.set_parent(&grandchild);
    child.set_parent(&child);
    EXPECT_EQ(root.parent(), nullptr);
    EXPECT_EQ(child.parent(), &root);
    EXPECT_EQ(w.find("root/child/grandchild"), &grandchild);
    EXPECT_EQ(w.roots().size(), 1u);
    EXPECT_TRUE(w.log().contains("root"));
}

}  // namespace
}  // namespace engine
