#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/routine.hpp"

namespace engine {

class Component;
class Log;

// Runs every timed routine of the world. Routines whose waits end in the same phase of a frame
// resume in the order they began waiting. A wait never ends in the phase run it began in:
// `next_frame` and the second waits resume in a later frame, `next_physics_step` in a later physics
// step, `end_of_frame` at the end of this frame (or of the next one once this one's has passed).
class Scheduler {
public:
    explicit Scheduler(Log* log = nullptr) : log_(log) {}
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Takes the routine and runs its first step at once. The owner's routines end with it.
    RoutineHandle launch(Routine routine, Component* owner);
    // Ends a routine. One that is running right now finishes its current step and never resumes.
    void stop(RoutineHandle h);
    void stop_all_of(const Component* owner);
    bool running(RoutineHandle h) const;
    // True while a step of this routine is executing (for tests and assertions).
    bool in_step(RoutineHandle h) const;

    // Phases of the frame, called by the world in its frame order. The clocks are the game and
    // real time of the frame being run.
    void begin_frame(double game_time, double real_time);
    void begin_physics_step() { step_seq_ = seq_; }
    void resume_physics_step();
    void resume_frame_waits();
    void resume_end_of_frame();

    size_t live_count() const { return live_; }

    // Called by Wait::await_suspend.
    void suspend(uint32_t slot, WaitKind kind, double amount);

private:
    struct Record {
        Routine::handle_type handle;
        Component* owner = nullptr;
        uint32_t generation = 1;
        bool live = false;
        bool in_step = false;
        bool stop_requested = false;
        WaitKind kind = WaitKind::none;
        uint64_t wait_seq = 0;
    };
    struct Waiter {
        uint64_t seq;  // order the waits began in
        double due;    // clock value it waits for (timers only)
        uint32_t slot;
    };
    struct DueLater {
        bool operator()(const Waiter& a, const Waiter& b) const {
            return a.due > b.due || (a.due == b.due && a.seq > b.seq);
        }
    };

    // The timers of one clock. Timers of the same length begun one after another come due in
    // the order they began, so each of the few lengths most waited for gets a lane, a list in that
    // order whose due ones are its first; a timer that fits no lane goes to a heap by due time.
    struct Lane {
        std::vector<Waiter> waits;
        size_t head = 0;  // waits before it are gone
        bool empty() const { return head == waits.size(); }
    };
    static constexpr size_t kLanes = 32;
    struct Timers {
        std::array<uint64_t, kLanes> lane_bits{};  // the length of each lane's timers
        std::array<Lane, kLanes> lanes;
        size_t lane_count = 0;
        std::vector<Waiter> heap;
        // No timer here is due before this clock value (most frames end none).
        double earliest = std::numeric_limits<double>::infinity();
    };
    void add_timer(Timers& timers, const Waiter& w, double amount);

    void step(uint32_t slot);
    void finish(uint32_t slot);
    void report_error(uint32_t slot);
    bool still_waiting(const Waiter& w, WaitKind kind) const;
    // Moves the live waits of `list` that began before the wait numbered `limit` into `out`.
    void take_begun_before(std::vector<Waiter>& list, uint64_t limit, WaitKind kind, std::vector<Waiter>& out);
    void pop_due(Timers& timers, double now, WaitKind kind, std::vector<Waiter>& out);
    void resume_sorted(std::vector<Waiter>& due);

    Log* log_;
    std::vector<Record> records_;
    std::vector<uint32_t> free_;
    Timers game_timers_, real_timers_;
    std::vector<Waiter> frame_waiters_, end_waiters_, physics_waiters_;
    std::vector<Waiter> scratch_, deferred_;
    std::vector<Waiter> step_scratch_, end_scratch_;  // the room of the last step's and frame end's
    uint64_t seq_ = 0;
    // The last wait number begun before this frame and before this physics step: a wait numbered
    // above it began in the phase run now and must not end in it.
    uint64_t frame_seq_ = 0, step_seq_ = 0;
    size_t live_ = 0;
    double game_time_ = 0, real_time_ = 0;
};

}  // namespace engine
