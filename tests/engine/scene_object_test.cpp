// Scene objects: world placement under turned and mirrored parents, re-parenting, finding.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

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

// The product of the local matrices up the chain, worked out afresh.
Affine chain_product(const SceneObject& o) {
    Affine m = Affine::of(o.local());
    for (const SceneObject* p = o.parent(); p; p = p->parent()) m = Affine::of(p->local()) * m;
    return m;
}

void expect_same_bits(const Affine& a, const Affine& b) {
    const float x[] = {a.a, a.b, a.c, a.d, a.tx, a.ty, a.tz}, y[] = {b.a, b.b, b.c, b.d, b.tx, b.ty, b.tz};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(x[i], y[i]) << "entry " << i;
}

// A world matrix (and its inverse) is kept between changes; any change to the object or to anything
// above it, a new parent included, is seen at the next look, with the bits of one worked out afresh.
TEST(SceneObject, AKeptWorldMatrixFollowsEveryChangeAboveIt) {
    World w;
    SceneObject& root = w.create_object("root");
    SceneObject& mid = root.add_child("mid");
    SceneObject& leaf = mid.add_child("leaf");
    SceneObject& other = w.create_object("other");
    other.set_local_position({-4, 2, 0});
    other.set_local_rotation({0, 0, -70});
    leaf.set_local_position({1.5f, -0.25f, 0});
    struct Case {
        const char* what;
        void (*change)(SceneObject& root, SceneObject& mid, SceneObject& leaf, SceneObject& other);
    } cases[] = {
        {"root moved",
         [](SceneObject& r, SceneObject&, SceneObject&, SceneObject&) {
             r.set_local_position({3, 1, 0});
         }},
        {"middle turned",
         [](SceneObject&, SceneObject& m, SceneObject&, SceneObject&) {
             m.set_local_rotation({0, 0, 33});
         }},
        {"root mirrored",
         [](SceneObject& r, SceneObject&, SceneObject&, SceneObject&) {
             r.set_local_scale({-1, 1, 1});
         }},
        {"middle placed in the world",
         [](SceneObject&, SceneObject& m, SceneObject&, SceneObject&) {
             m.set_position({0.7f, 9, 0});
         }},
        {"leaf turned in the world",
         [](SceneObject&, SceneObject&, SceneObject& l, SceneObject&) { l.set_rotation_z(12); }},
        {"leaf under another parent",
         [](SceneObject&, SceneObject&, SceneObject& l, SceneObject& o) { l.set_parent(&o, false); }},
        {"new parent moved",
         [](SceneObject&, SceneObject&, SceneObject&, SceneObject& o) {
             o.set_local_position({5, 5, 1});
         }},
        {"leaf back, world placement kept",
         [](SceneObject&, SceneObject& m, SceneObject& l, SceneObject&) { l.set_parent(&m); }},
        {"old root moved again",
         [](SceneObject& r, SceneObject&, SceneObject&, SceneObject&) {
             r.set_local_rotation({0, 0, -5});
         }},
    };
    const vec3 target{2.5f, -1.25f, 0.5f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leaf.set_position(target);                  // the parent's inverse kept from here
        const Affine before = leaf.world_matrix();  // kept from here
        expect_same_bits(leaf.world_matrix(), before);
        c.change(root, mid, leaf, other);
        expect_same_bits(leaf.world_matrix(), chain_product(leaf));
        expect_same_bits(mid.world_matrix(), chain_product(mid));
        // Every case but the one keeping the world placement moves the leaf, so a matrix kept past
        // the change would show.
        const Affine now = leaf.world_matrix();
        if (std::string(c.what) != "leaf back, world placement kept") {
            EXPECT_FALSE(now.a == before.a && now.b == before.b && now.tx == before.tx && now.ty == before.ty &&
                         now.tz == before.tz)
                << "the change did not move the leaf";
        }
        // Placing the leaf in the world goes through its parent's inverse, which follows the change too.
        const vec3 local = chain_product(*leaf.parent()).inverse().apply(target);
        leaf.set_position(target);
        EXPECT_EQ(leaf.local_position().x, local.x);
        EXPECT_EQ(leaf.local_position().y, local.y);
        EXPECT_EQ(leaf.local_position().z, local.z);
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
