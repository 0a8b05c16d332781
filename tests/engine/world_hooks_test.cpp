// Who gets the per-frame hooks: the world skips components that wait on hidden objects and those
// whose hooks are the base's, and must still call every shown, started one, in registry order, as
// things are shown and hidden in the middle of a pass. Component lookups remember what they found
// and must never hand out a component that is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {

using Trace = std::vector<std::string>;

struct Logger : Component {
    Trace* trace;
    explicit Logger(Trace* t) : trace(t) {}
    void on_frame() override { trace->push_back(object().name()); }
    void on_late_frame() override { trace->push_back(object().name() + " late"); }
};

// Shows one object and hides another from its own frame hook, once.
struct Switcher : Component {
    Trace* trace;
    SceneObject* show = nullptr;
    SceneObject* hide = nullptr;
    bool armed = false;
    explicit Switcher(Trace* t) : trace(t) {}
    void on_frame() override {
        trace->push_back(object().name());
        if (!armed) return;
        armed = false;
        show->set_active(true);
        hide->set_active(false);
    }
};

struct Quiet : Component {};  // every hook the base's
struct Loud : Quiet {         // a type of its own with a hook of its own
    Trace* trace;
    explicit Loud(Trace* t) : trace(t) {}
    void on_frame() override { trace->push_back(object().name() + " loud"); }
};

Trace Frame(World& w, Trace& trace) {
    trace.clear();
    w.frame(1.0 / 60);
    return trace;
}

// Overrides that call the base version first, as a derived class often does.
struct Polite : Component {
    Trace* trace;
    explicit Polite(Trace* t) : trace(t) {}
    void on_physics_step() override {
        Component::on_physics_step();
        trace->push_back(object().name() + " step");
    }
    void on_frame() override {
        Component::on_frame();
        trace->push_back(object().name());
    }
    void on_late_frame() override {
        Component::on_late_frame();
        trace->push_back(object().name() + " late");
    }
};
struct PoliteHeir : Polite {  // inherits all three hooks from a class between it and the base
    using Polite::Polite;
};

// A frame's frame and late-frame calls, its physics steps left out.
Trace FrameHooks(World& w, Trace& trace) {
    Trace got = Frame(w, trace);
    std::erase_if(got, [](const std::string& s) { return s.ends_with(" step"); });
    return got;
}

TEST(WorldHooks, ShowingAndHidingInAPassDecidesWhoIsCalledLaterInIt) {
    World w;
    Trace t;
    SceneObject& a = w.create_object("a");
    auto& switcher = a.add_component<Switcher>(&t);
    a.add_component<Quiet>();
    SceneObject& b = w.create_object("b");
    b.add_component<Logger>(&t);
    b.add_component<Quiet>();
    b.add_component<Loud>(&t);
    SceneObject& c = w.create_object("c");
    c.add_component<Logger>(&t);
    SceneObject& d = w.create_object("d");
    d.add_component<Logger>(&t);
    switcher.show = &c;
    switcher.hide = &d;

    EXPECT_EQ(Frame(w, t), (Trace{"a", "b", "b loud", "c", "d", "b late", "c late", "d late"}));
    c.set_active(false);
    EXPECT_EQ(Frame(w, t), (Trace{"a", "b", "b loud", "d", "b late", "d late"}));
    EXPECT_EQ(Frame(w, t), (Trace{"a", "b", "b loud", "d", "b late", "d late"}));
    switcher.armed = true;  // next pass: c shown and d hidden by a, before their turns
    EXPECT_EQ(Frame(w, t), (Trace{"a", "b", "b loud", "c", "b late", "c late"}));
    EXPECT_EQ(Frame(w, t), (Trace{"a", "b", "b loud", "c", "b late", "c late"}));
    d.set_active(true);
    b.set_active(false);
    EXPECT_EQ(Frame(w, t), (Trace{"a", "c", "d", "c late", "d late"}));
}

// A hook is the class's, whatever its body calls: calling the base version, or inheriting the
// override from a class in between, never turns the hook off for that component or its type.
TEST(WorldHooks, OverridesThatCallTheBaseOrAreInheritedAreCalledEveryFrame) {
    World w;
    Trace t;
    SceneObject& a = w.create_object("a");
    a.add_component<Polite>(&t);
    SceneObject& b = w.create_object("b");
    b.add_component<PoliteHeir>(&t);
    b.add_component<Quiet>();
    Frame(w, t);  // the first frame starts them
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(FrameHooks(w, t), (Trace{"a", "b", "a late", "b late"})) << "frame " << frame;
    t.clear();
    for (int i = 0; i < 10; ++i) w.frame(0.02);
    EXPECT_EQ(std::count(t.begin(), t.end(), "a step"), std::count(t.begin(), t.end(), "b step"));
    EXPECT_GE(std::count(t.begin(), t.end(), "a step"), 9);
    SceneObject& c = w.create_object("c");  // one more of a type already seen
    c.add_component<Polite>(&t);
    Frame(w, t);
    EXPECT_EQ(FrameHooks(w, t), (Trace{"a", "b", "c", "a late", "b late", "c late"}));
}

TEST(WorldHooks, ComponentsWaitingOnAHiddenObjectStartWhenItIsShownHoweverLongItTook) {
    World w;
    Trace t;
    SceneObject& pool = w.create_object("pool");
    pool.add_component<Logger>(&t);
    SceneObject& gone = w.create_object("gone");
    gone.add_component<Logger>(&t);
    pool.set_active(false);  // created, never started: waits for its object
    gone.set_active(false);
    SceneObject& other = w.create_object("other");
    other.add_component<Logger>(&t);
    for (int i = 0; i < 20; ++i) {
        Frame(w, t);
        if (i == 5) w.destroy(gone);                   // a waiting one goes
        if (i % 7 == 3) other.set_active(i % 2 == 0);  // others shown and hidden meanwhile
    }
    other.set_active(true);
    pool.set_active(true);
    EXPECT_EQ(Frame(w, t), (Trace{"pool", "other", "pool late", "other late"}));
}

// Does something once, from its frame hook, when armed.
struct Actor : Component {
    Trace* trace;
    std::function<void()> act;
    explicit Actor(Trace* t) : trace(t) {}
    void on_frame() override {
        trace->push_back(object().name());
        if (auto once = std::exchange(act, nullptr)) once();
    }
};
struct LateOnly : Component {
    Trace* trace;
    explicit LateOnly(Trace* t) : trace(t) {}
    void on_late_frame() override { trace->push_back(object().name() + " late"); }
};

// The world keeps each hook's list of due components until an object with a component that has
// the hook is shown or hidden, or such a component goes. Whatever way the change comes (through a
// parent without components, a move under another parent, a removal at once), it must be seen,
// in the middle of the pass that made it and by the passes after it.
TEST(WorldHooks, EveryWayOfShowingHidingOrRemovingOneIsSeenByItsHookPasses) {
    struct Case {
        const char* name;
        // Given the world, the acting object's frame hook to arm, and the shown parent P (no
        // components) of c (a Logger), the hidden parent H (no components) and d (a LateOnly).
        std::function<void(World&, Actor&, SceneObject& P, SceneObject& c, SceneObject& H, SceneObject& d)> arm;
        Trace expected;  // the frame after arming
    };
    const Case cases[] = {
        {"a hook hides the parent of a later one",
         [](World&, Actor& a, SceneObject& P, SceneObject&, SceneObject&, SceneObject&) {
             a.act = [&P] { P.set_active(false); };
         },
         {"a", "b", "b late", "d late"}},
        {"a hook shows the parent of a later one",
         [](World&, Actor& a, SceneObject& P, SceneObject&, SceneObject&, SceneObject&) {
             P.set_active(false);
             a.act = [&P] { P.set_active(true); };
         },
         {"a", "b", "c", "b late", "c late", "d late"}},
        {"a hook moves a later one under a hidden parent",
         [](World&, Actor& a, SceneObject&, SceneObject& c, SceneObject& H, SceneObject&) {
             a.act = [&c, &H] { c.set_parent(&H); };
         },
         {"a", "b", "b late", "d late"}},
        {"a hook moves a hidden one under a shown parent",
         [](World&, Actor& a, SceneObject& P, SceneObject& c, SceneObject& H, SceneObject&) {
             c.set_parent(&H);
             a.act = [&c, &P] { c.set_parent(&P); };
         },
         {"a", "b", "c", "b late", "c late", "d late"}},
        {"a hook removes a later one at once",
         [](World& w, Actor& a, SceneObject& P, SceneObject&, SceneObject&, SceneObject&) {
             a.act = [&w, &P] { w.take_root(&P).reset(); };
         },
         {"a", "b", "b late", "d late"}},
        {"a frame hook hides one with a late hook only",
         [](World&, Actor& a, SceneObject&, SceneObject&, SceneObject&, SceneObject& d) {
             a.act = [&d] { d.set_active(false); };
         },
         {"a", "b", "c", "b late", "c late"}},
        {"between frames the parent of one is hidden",
         [](World&, Actor&, SceneObject& P, SceneObject&, SceneObject&, SceneObject&) { P.set_active(false); },
         {"a", "b", "b late", "d late"}},
    };
    for (const Case& k : cases) {
        World w;
        Trace t;
        SceneObject& a_obj = w.create_object("a");
        auto& a = a_obj.add_component<Actor>(&t);
        w.create_object("b").add_component<Logger>(&t);
        SceneObject& P = w.create_object("P");
        SceneObject& c = P.add_child("c");
        c.add_component<Logger>(&t);
        SceneObject& H = w.create_object("H");
        H.set_active(false);
        SceneObject& d = w.create_object("d");
        d.add_component<LateOnly>(&t);
        Frame(w, t);  // starts them all
        ASSERT_EQ(Frame(w, t), (Trace{"a", "b", "c", "b late", "c late", "d late"})) << k.name;
        k.arm(w, a, P, c, H, d);
        EXPECT_EQ(Frame(w, t), k.expected) << k.name;
        EXPECT_EQ(Frame(w, t), k.expected) << k.name << ", the frame after";
    }
}

struct Lookup : Component {
    int* looks;
    Component** seen;
    Lookup(int* n, Component** out) : looks(n), seen(out) {}
    ~Lookup() override {
        ++*looks;
        *seen = object().get_component<Loud>();
    }
};

TEST(SceneObjectComponents, LookupsFindTheFirstOfATypeAndNeverOneThatIsGone) {
    World w;
    Trace t;
    int looks = 0;
    Component* seen = nullptr;
    {
        SceneObject& o = w.create_object("o");
        o.add_component<Lookup>(&looks, &seen);
        auto& quiet = o.add_component<Quiet>();
        auto& loud = o.add_component<Loud>(&t);
        for (int i = 0; i < 3; ++i) {  // asked again and again, as hot paths do
            EXPECT_EQ(o.get_component<Quiet>(), &quiet);
            EXPECT_EQ(o.get_component<Loud>(), &loud);
        }
        auto& later = o.add_component<Loud>(&t);
        EXPECT_EQ(o.get_component<Loud>(), &loud) << "a later one does not push the first aside";
        EXPECT_NE(o.get_component<Loud>(), &later);
        w.destroy(o);
        w.frame(1.0 / 60);
    }
    // Components go in reverse order: when the first one went, the others were gone already.
    EXPECT_EQ(looks, 1);
    EXPECT_EQ(seen, nullptr);
}

}  // namespace
}  // namespace engine
