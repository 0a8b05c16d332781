// Timed routines: when each wait resumes, stopping, hiding, resumption order and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <ranges>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/routine.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {
namespace {

// Launches a routine from its on_frame hook at a chosen frame, and notes when its late hook ran so
// that a resumed routine can tell the frame phase from the end-of-frame phase.
struct Host : Component {
    uint64_t launch_at = 0;
    std::function<Routine(Host&)> make;
    RoutineHandle handle;
    uint64_t late_frame = 0;

    void on_frame() override {
        if (make && world().time().frame == launch_at) handle = launch(make(*this));
    }
    void on_late_frame() override { late_frame = world().time().frame; }

    std::string phase() const {
        if (world().time().in_physics_step) return "physics";
        return late_frame == world().time().frame ? "end" : "frame";
    }
};

// Sets a flag when the routine's frame is destroyed, whether it ended or was stopped.
struct Guard {
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

struct Resume {
    uint64_t frame = 0;
    std::string phase;
};

Routine wait_once(Host& host, Wait wait, bool& first_step, std::vector<Resume>& out) {
    first_step = true;
    co_await wait;
    out.push_back({host.world().time().frame, host.phase()});
}

Routine wait_forever(bool& destroyed, int& resumes) {
    Guard g{&destroyed};
    for (;;) {
        co_await next_frame();
        ++resumes;
    }
}

void run(World& w, int frames, double dt = 1.0 / 60) {
    for (int i = 0; i < frames; ++i) w.frame(dt);
}

constexpr int kNever = -1;

struct WaitCase {
    const char* name;
    Wait wait;
    double dt;
    double time_scale;
    uint64_t launch_frame;
    int frames_later;  // frame of the resumption minus the launch frame, or kNever
    const char* phase;
};

// Every routine here is launched from an on_frame hook, so phase (4) of the launch frame is still
// ahead of it: a wait that resumed in it would be resuming "at once".
TEST(Routine, EachWaitResumesInTheFirstFrameItsRuleAllows) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const WaitCase cases[] = {
        {"one second at 1/60", wait_seconds(1), 1.0 / 60, 1, 12, 60, "frame"},
        {"a tenth of a second at 1/60 (float sums)", wait_seconds(0.1), 1.0 / 60, 1, 12, 6, "frame"},
        {"one second after ten minutes of play", wait_seconds(1), 1.0 / 60, 1, 36000, 60, "frame"},
        {"0.3 s at 0.1 s frames", wait_seconds(0.3), 0.1, 1, 12, 3, "frame"},
        {"half a second at 144 Hz", wait_seconds(0.5), 1.0 / 144, 1, 12, 72, "frame"},
        {"zero seconds: the next frame", wait_seconds(0), 1.0 / 60, 1, 12, 1, "frame"},
        {"negative seconds count as zero", wait_seconds(-2), 1.0 / 60, 1, 12, 1, "frame"},
        {"NaN seconds count as zero", wait_seconds(nan), 1.0 / 60, 1, 12, 1, "frame"},
        {"infinite seconds never end", wait_seconds(inf), 1.0 / 60, 1, 12, kNever, ""},
        {"next frame", next_frame(), 1.0 / 60, 1, 12, 1, "frame"},
        {"end of this frame", end_of_frame(), 1.0 / 60, 1, 12, 0, "end"},
        // Frames 13, 19, ... run no physics step at 1/60: 50 steps in 60 frames.
        {"next physics step skips a frame without one", next_physics_step(), 1.0 / 60, 1, 12, 2, "physics"},
        {"next physics step at 0.1 s frames", next_physics_step(), 0.1, 1, 12, 1, "physics"},
        {"real second", wait_real_seconds(1), 1.0 / 60, 1, 12, 60, "frame"},
        {"game second at half speed", wait_seconds(1), 1.0 / 60, 0.5, 12, 120, "frame"},
        {"game second while frozen", wait_seconds(1), 1.0 / 60, 0, 12, kNever, ""},
        {"real second while frozen", wait_real_seconds(1), 1.0 / 60, 0, 12, 60, "frame"},
        {"next frame while frozen", next_frame(), 1.0 / 60, 0, 12, 1, "frame"},
        {"end of frame while frozen", end_of_frame(), 1.0 / 60, 0, 12, 0, "end"},
        {"physics step while frozen", next_physics_step(), 1.0 / 60, 0, 12, kNever, ""},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.set_time_scale(c.time_scale);
        Host& host = w.create_object("host").add_component<Host>();
        bool first_step = false;
        std::vector<Resume> resumes;
        host.launch_at = c.launch_frame;
        host.make = [&](Host& h) {
            Routine r = wait_once(h, c.wait, first_step, resumes);
            EXPECT_FALSE(first_step);
            return r;
        };
        run(w, static_cast<int>(c.launch_frame) - 1, c.dt);
        w.frame(c.dt);
        ASSERT_TRUE(host.handle);
        EXPECT_TRUE(first_step) << "the first step runs inside launch";
        int horizon = c.frames_later == kNever ? 400 : c.frames_later;
        run(w, horizon, c.dt);
        if (c.frames_later == kNever) {
            EXPECT_TRUE(resumes.empty());
            EXPECT_TRUE(host.running(host.handle));
            continue;
        }
        ASSERT_EQ(resumes.size(), 1u);
        EXPECT_EQ(resumes[0].frame, c.launch_frame + c.frames_later);
        EXPECT_EQ(resumes[0].phase, c.phase);
        EXPECT_FALSE(host.running(host.handle)) << "an ended routine is no longer running";
    }
}

TEST(Routine, ABrokenWaitHoldsBackNoOtherTimer) {
    World w;
    Host& host = w.create_object("host").add_component<Host>();
    bool first = false;
    std::vector<Resume> nan_resumes, later;
    host.launch(wait_once(host, wait_seconds(std::nan("")), first, nan_resumes));
    host.launch(wait_once(host, wait_seconds(0.5), first, later));
    run(w, 30);
    EXPECT_EQ(nan_resumes.size(), 1u);
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].frame, 30u);
}

Routine stops_itself(Host& host, RoutineHandle& self, bool& after_stop, int& resumes) {
    co_await next_frame();
    host.stop(self);
    after_stop = !host.running(self);  // the rest of this step still runs
    co_await next_frame();
    ++resumes;
}

Routine stops_other(Host& host, RoutineHandle& other) {
    co_await next_frame();
    host.stop(other);
}

Routine ends_at_once() { co_return; }

TEST(Routine, StopRules) {
    World w;
    Host& host = w.create_object("host").add_component<Host>();

    // Stopped from inside its own step: the step finishes, the routine never resumes.
    RoutineHandle self;
    bool after_stop = false;
    int self_resumes = 0;
    self = host.launch(stops_itself(host, self, after_stop, self_resumes));
    run(w, 5);
    EXPECT_TRUE(after_stop);
    EXPECT_EQ(self_resumes, 0);
    EXPECT_FALSE(host.running(self));

    // Stopped while waiting: it never resumes and its frame goes at once.
    bool destroyed = false;
    int resumes = 0;
    RoutineHandle waiting = host.launch(wait_forever(destroyed, resumes));
    run(w, 2);
    host.stop(waiting);
    EXPECT_TRUE(destroyed);
    run(w, 3);
    EXPECT_EQ(resumes, 2);

    // Stopped by a routine that resumes just before it in the same frame.
    bool victim_destroyed = false;
    int victim_resumes = 0;
    RoutineHandle victim;
    host.launch(stops_other(host, victim));
    victim = host.launch(wait_forever(victim_destroyed, victim_resumes));
    run(w, 3);
    EXPECT_EQ(victim_resumes, 0);
    EXPECT_TRUE(victim_destroyed);

    // Stopping an ended routine or an empty handle is harmless, even once the ended routine's slot
    // serves a new routine.
    RoutineHandle ended = host.launch(ends_at_once());
    EXPECT_FALSE(host.running(ended));
    bool fresh_destroyed = false;
    int fresh_resumes = 0;
    RoutineHandle fresh = host.launch(wait_forever(fresh_destroyed, fresh_resumes));
    host.stop(ended);
    host.stop(waiting);
    host.stop(RoutineHandle{});
    EXPECT_TRUE(host.running(fresh));
    run(w, 2);
    EXPECT_EQ(fresh_resumes, 2);
}

Routine hides_own_object(Host& host, bool& after_hide, int& resumes) {
    co_await next_frame();
    host.object().set_active(false);
    after_hide = true;
    co_await next_frame();
    ++resumes;
}

TEST(Routine, HidingEndsTheRoutinesOfTheObjectAndItsDescendantsAndShowingRestartsNone) {
    World w;
    SceneObject& root = w.create_object("root");
    SceneObject& child = root.add_child("child");
    SceneObject& grandchild = child.add_child("grandchild");
    SceneObject& other = w.create_object("other");
    Host* hosts[] = {&root.add_component<Host>(), &child.add_component<Host>(), &grandchild.add_component<Host>(),
                     &grandchild.add_component<Host>(), &other.add_component<Host>()};
    bool destroyed[5] = {};
    int resumes[5] = {};
    RoutineHandle handles[5];
    for (int i = 0; i < 5; ++i) handles[i] = hosts[i]->launch(wait_forever(destroyed[i], resumes[i]));
    run(w, 2);

    root.set_active(false);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(destroyed[i]) << i;
        EXPECT_FALSE(hosts[i]->running(handles[i])) << i;
    }
    EXPECT_FALSE(destroyed[4]);

    root.set_active(true);
    run(w, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(resumes[i], 2) << i;
    EXPECT_EQ(resumes[4], 5);

    // No launch on a hidden object, nor below one: an empty handle, and not a step run.
    child.set_active(false);
    bool first = false;
    std::vector<Resume> out;
    EXPECT_FALSE(hosts[1]->launch(wait_once(*hosts[1], next_frame(), first, out)));
    EXPECT_FALSE(hosts[2]->launch(wait_once(*hosts[2], next_frame(), first, out)));
    EXPECT_FALSE(first);
    child.set_active(true);

    // Hiding its own object from inside a step: the step finishes and the routine ends.
    bool after_hide = false;
    int hide_resumes = 0;
    RoutineHandle h = hosts[4]->launch(hides_own_object(*hosts[4], after_hide, hide_resumes));
    run(w, 1);
    EXPECT_TRUE(after_hide);
    EXPECT_FALSE(hosts[4]->running(h));
    other.set_active(true);
    run(w, 3);
    EXPECT_EQ(hide_resumes, 0);
}

Routine tagged_wait(Wait wait, char tag, std::string& order) {
    co_await wait;
    order += tag;
}

Routine waits_later(int frames, Wait wait, char tag, std::string& order) {
    for (int i = 0; i < frames; ++i) co_await next_frame();
    co_await wait;
    order += tag;
}

TEST(Routine, WaitsEndingInTheSameFrameResumeInTheOrderTheyBegan) {
    World w;
    Host& host = w.create_object("host").add_component<Host>();
    std::string order;
    // All four resume in frame 60; D ends its wait before A's end but began after A and B.
    host.launch(tagged_wait(wait_seconds(1), 'A', order));
    host.launch(tagged_wait(wait_real_seconds(1), 'B', order));
    host.launch(waits_later(59, next_frame(), 'C', order));
    host.launch(waits_later(30, wait_seconds(0.49), 'D', order));
    run(w, 59);
    EXPECT_EQ(order, "");
    run(w, 1);
    EXPECT_EQ(order, "ABDC");
}

struct Resumed {
    uint64_t frame;
    int id;
    bool operator==(const Resumed&) const = default;
};

// Waits lengths from a list, again and again, noting each resumption.
Routine timed_loop(Host& host, int id, const std::vector<double>& lengths, std::vector<Resumed>& out) {
    for (size_t k = 0;; ++k) {
        co_await wait_seconds(lengths[(static_cast<size_t>(id) * 7 + k * 3) % lengths.size()]);
        out.push_back({host.world().time().frame, id});
    }
}

// Runs something once from its frame hook, when armed.
struct Launcher : Component {
    std::function<void()> armed;
    void on_frame() override {
        if (auto once = std::exchange(armed, nullptr)) once();
    }
};

// Many routines waiting timers of many lengths, some of them a length no other waits, some zero,
// some stopped while they wait, some lengths given up and others taken up in the middle of a
// frame as the play goes on, a few long ones held all along: each timer resumes in the first frame
// after the one it began in whose clock is within 1e-7 s of its end, and those of a frame in the
// order they began, as the plain rule below works out.
TEST(Routine, TimersOfManyLengthsResumeByTheRuleWhateverTheirMix) {
    // Early on, more lengths at once than a game waits for (41, nearly one a routine), and in the
    // middle of a frame a few more, each all but zero; later, a few lengths.
    std::vector<std::vector<double>> early_and_late = {
        {0, 1.0 / 60, 0.02, 0.05, 0.1, 0.2, 0.25, 1.0 / 3, 0.5, 0.7, 1, 1.5, 2},
        {0.3, 0.1, 0.45, 0.05, 0, 0.9, 0.6, 0.15, 0.35, 0.8, 1.2, 0.01},
        {1e-9, 5e-9, 2e-8},
    };
    for (int k = 0; k < 28; ++k) early_and_late[0].push_back(0.03 + 0.061 * k);
    constexpr int kRoutines = 40, kFrames = 700, kMiddleAt = 100, kStopAt = 200, kSwitchAt = 350;
    constexpr int kMiddle = 3;    // routines 80 to 82
    constexpr int kHolders = 36;  // routines 83 on, each waiting a long length of its own until kStopAt
    std::vector<size_t> set_of(2 * kRoutines + kMiddle + kHolders);
    for (size_t id = 0; id < set_of.size(); ++id) set_of[id] = std::min<size_t>(id / kRoutines, 2);
    for (int j = 0; j < kHolders; ++j) {
        set_of[static_cast<size_t>(2 * kRoutines + kMiddle + j)] = early_and_late.size();
        early_and_late.push_back({2.5 + 0.01 * j});
    }
    constexpr double dt = 1.0 / 60;
    World w;
    Host& host = w.create_object("host").add_component<Host>();
    Launcher& launcher = host.object().add_component<Launcher>();
    std::vector<Resumed> got, expected;
    std::vector<RoutineHandle> handles(set_of.size());

    // The rule, worked out plainly: each wait with the order it began in and the clock it waits for.
    struct Pending {
        uint64_t seq;
        double due;
        int id;
        size_t k;
    };
    std::vector<Pending> pending;
    uint64_t seq = 0;
    double clock = 0;
    auto length_of = [&](int id, size_t k) {
        const auto& lengths = early_and_late[set_of[static_cast<size_t>(id)]];
        return lengths[(static_cast<size_t>(id) * 7 + k * 3) % lengths.size()];
    };
    auto begin = [&](int id, size_t k) { pending.push_back({++seq, clock + length_of(id, k), id, k}); };

    // The holders first: until they stop, their lengths are the ones most waited for.
    std::vector<int> first_ids(static_cast<size_t>(kHolders));
    std::iota(first_ids.begin(), first_ids.end(), 2 * kRoutines + kMiddle);
    for (int id = 0; id < kRoutines; ++id) first_ids.push_back(id);
    for (int id : first_ids) {
        const auto& lengths = early_and_late[set_of[static_cast<size_t>(id)]];
        handles[static_cast<size_t>(id)] = host.launch(timed_loop(host, id, lengths, got));
        begin(id, 0);
    }
    for (int frame = 1; frame <= kFrames; ++frame) {
        w.frame(dt);
        clock += dt;
        const uint64_t begun_before = seq;
        // The later lengths' routines were launched by a frame hook, before this frame's timers.
        if (frame == kSwitchAt + 1)
            for (int id = 0; id < kRoutines; ++id) begin(kRoutines + id, 0);
        if (frame == kMiddleAt + 1)
            for (int id = 0; id < kMiddle; ++id) begin(2 * kRoutines + id, 0);
        std::vector<Pending> due, still;
        for (const Pending& p : pending) (p.seq <= begun_before && p.due <= clock + 1e-7 ? due : still).push_back(p);
        std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) { return a.seq < b.seq; });
        pending = std::move(still);
        for (const Pending& p : due) {
            expected.push_back({static_cast<uint64_t>(frame), p.id});
            begin(p.id, p.k + 1);
        }
        // Between frames: some stop while they wait; later the early lengths go, others come.
        if (frame % 37 == 0) {
            const int id = (frame / 37 * 11) % kRoutines + (frame > kStopAt ? kRoutines : 0);
            host.stop(handles[static_cast<size_t>(id)]);
            std::erase_if(pending, [&](const Pending& p) { return p.id == id; });
        }
        if (frame == kStopAt) {
            for (int id : std::views::iota(0, static_cast<int>(set_of.size()))) {
                if (id >= kRoutines && id < 2 * kRoutines) continue;
                host.stop(handles[static_cast<size_t>(id)]);
                std::erase_if(pending, [&](const Pending& p) { return p.id == id; });
            }
        }
        if (frame == kMiddleAt)
            launcher.armed = [&] {
                for (int id = 2 * kRoutines; id < 2 * kRoutines + kMiddle; ++id)
                    handles[static_cast<size_t>(id)] = host.launch(timed_loop(host, id, early_and_late[2], got));
            };
        if (frame == kSwitchAt)
            launcher.armed = [&] {
                for (int id = kRoutines; id < 2 * kRoutines; ++id)
                    handles[static_cast<size_t>(id)] = host.launch(timed_loop(host, id, early_and_late[1], got));
            };
    }
    ASSERT_GT(expected.size(), 600u) << "the mix must be busy to show anything";
    EXPECT_TRUE(got == expected) << "resumptions differ from the rule";
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        if (!(got[i] == expected[i])) {
            ADD_FAILURE() << "first difference at " << i << ": frame " << got[i].frame << " routine " << got[i].id
                          << ", the rule says frame " << expected[i].frame << " routine " << expected[i].id;
            break;
        }
}

Routine throws_after(int frames, bool& after_throw) {
    for (int i = 0; i < frames; ++i) co_await next_frame();
    throw std::runtime_error("the barn door jammed");
    after_throw = true;
}

struct LateCounter : Component {
    int late = 0;
    void on_late_frame() override { ++late; }
};

TEST(Routine, AnErrorEndsOnlyItsRoutineAndIsLogged) {
    for (int frames : {0, 2}) {
        SCOPED_TRACE(frames == 0 ? "thrown in the first step" : "thrown after a wait");
        World w;
        w.log().capture(true);
        SceneObject& obj = w.create_object("barn");
        Host& host = obj.add_component<Host>();
        LateCounter& later = w.create_object("later").add_component<LateCounter>();
        bool destroyed = false, after_throw = false;
        int resumes = 0;
        RoutineHandle healthy = host.launch(wait_forever(destroyed, resumes));
        RoutineHandle broken = host.launch(throws_after(frames, after_throw));
        run(w, 4);
        EXPECT_FALSE(host.running(broken));
        EXPECT_FALSE(after_throw);
        EXPECT_TRUE(host.running(healthy));
        EXPECT_EQ(resumes, 4);
        EXPECT_EQ(later.late, 4) << "the frame went on";
        ASSERT_EQ(w.log().captured().size(), 1u);
        EXPECT_EQ(w.log().captured()[0].level, Log::Level::error);
        EXPECT_TRUE(w.log().contains("the barn door jammed"));
        EXPECT_TRUE(w.log().contains("barn"));
    }
}

}  // namespace
}  // namespace engine
