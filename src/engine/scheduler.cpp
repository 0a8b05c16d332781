#include "engine/scheduler.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string>

#include "engine/log.hpp"
#include "engine/scene_object.hpp"

namespace engine {

namespace {
// Float sums of frame times drift; a wait is due once the clock is this close to its end.
constexpr double kDueSlack = 1e-7;
}  // namespace

void Wait::await_suspend(Routine::handle_type h) const {
    auto& p = h.promise();
    p.scheduler->suspend(p.slot, kind, amount);
}

Scheduler::~Scheduler() {
    for (auto& r : records_)
        if (r.live && r.handle) r.handle.destroy();
}

RoutineHandle Scheduler::launch(Routine routine, Component* owner) {
    auto h = routine.release();
    if (!h) return {};
    uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<uint32_t>(records_.size());
        records_.push_back({});
    }
    Record& r = records_[slot];
    r.handle = h;
    r.owner = owner;
    r.live = true;
    r.in_step = false;
    r.stop_requested = false;
    r.kind = WaitKind::none;
    h.promise().scheduler = this;
    h.promise().slot = slot;
    ++live_;
    RoutineHandle handle{slot, r.generation};
    step(slot);
    return handle;
}

bool Scheduler::running(RoutineHandle h) const {
    if (!h || h.slot >= records_.size()) return false;
    const Record& r = records_[h.slot];
    return r.live && r.generation == h.generation && !r.stop_requested;
}

bool Scheduler::in_step(RoutineHandle h) const { return running(h) && records_[h.slot].in_step; }

void Scheduler::stop(RoutineHandle h) {
    if (!running(h)) return;
    Record& r = records_[h.slot];
    if (r.in_step) {
        r.stop_requested = true;  // finished by step() once the current step returns
        r.owner = nullptr;        // which may be going away right now
        return;
    }
    finish(h.slot);
}

void Scheduler::stop_all_of(const Component* owner) {
    for (uint32_t i = 0; i < records_.size(); ++i) {
        Record& r = records_[i];
        if (r.live && r.owner == owner) stop({i, r.generation});
    }
}

void Scheduler::finish(uint32_t slot) {
    Record& r = records_[slot];
    auto h = r.handle;
    r.handle = {};
    r.live = false;
    r.kind = WaitKind::none;
    ++r.generation;
    if (r.generation == 0) r.generation = 1;  // 0 is reserved for the empty handle
    free_.push_back(slot);
    --live_;
    // Last: destroying the frame runs the routine's destructors, which may launch routines.
    if (h) h.destroy();
}

void Scheduler::report_error(uint32_t slot) {
    const Record& r = records_[slot];
    std::string where = r.owner && r.owner->object_is_attached() ? " on " + r.owner->object().path() : "";
    try {
        std::rethrow_exception(r.handle.promise().error);
    } catch (const std::exception& e) {
        if (log_) log_->error("routine" + where + " ended by an error: " + e.what());
    } catch (...) {
        if (log_) log_->error("routine" + where + " ended by an unknown error");
    }
}

void Scheduler::step(uint32_t slot) {
    auto h = records_[slot].handle;
    records_[slot].in_step = true;
    records_[slot].kind = WaitKind::none;
    h.resume();
    // The step may have launched routines and grown records_: look the record up again.
    Record& r = records_[slot];
    r.in_step = false;
    if (h.promise().error) {
        report_error(slot);
        finish(slot);
        return;
    }
    if (h.done() || r.stop_requested) finish(slot);
}

void Scheduler::begin_frame(double game_time, double real_time) {
    frame_seq_ = seq_;
    game_time_ = game_time;
    real_time_ = real_time;
}

void Scheduler::suspend(uint32_t slot, WaitKind kind, double amount) {
    Record& r = records_[slot];
    r.kind = kind;
    r.wait_seq = ++seq_;
    // A negative or NaN wait is a wait of 0; a NaN in the heap would hold back every timer.
    if (!(amount > 0)) amount = 0;
    Waiter w{r.wait_seq, 0, slot};
    switch (kind) {
        case WaitKind::game_seconds:
            w.due = game_time_ + amount;
            add_timer(game_timers_, w, amount);
            break;
        case WaitKind::real_seconds:
            w.due = real_time_ + amount;
            add_timer(real_timers_, w, amount);
            break;
        case WaitKind::next_frame: frame_waiters_.push_back(w); break;
        case WaitKind::end_of_frame: end_waiters_.push_back(w); break;
        case WaitKind::physics_step: physics_waiters_.push_back(w); break;
        case WaitKind::none: break;
    }
}

void Scheduler::add_timer(Timers& timers, const Waiter& w, double amount) {
    timers.earliest = std::min(timers.earliest, w.due);
    const uint64_t bits = std::bit_cast<uint64_t>(amount);
    Lane* lane = nullptr;
    for (size_t i = 0; i < timers.lane_count; ++i)
        if (timers.lane_bits[i] == bits) {
            lane = &timers.lanes[i];
            break;
        }
    if (!lane) {
        // A new length takes a lane no timer waits in, or one never used.
        for (size_t i = 0; i < kLanes && !lane; ++i) {
            if (i == timers.lane_count) ++timers.lane_count;
            else if (!timers.lanes[i].empty()) continue;
            timers.lane_bits[i] = bits;
            lane = &timers.lanes[i];
            lane->waits.clear();
            lane->head = 0;
        }
    }
    // The clocks never run back, so a lane's timers come due in order; should one not, the
    // timer waits in the heap.
    if (lane && (lane->empty() || !(w.due < lane->waits.back().due))) {
        lane->waits.push_back(w);
        return;
    }
    timers.heap.push_back(w);
    std::push_heap(timers.heap.begin(), timers.heap.end(), DueLater{});
}

bool Scheduler::still_waiting(const Waiter& w, WaitKind kind) const {
    const Record& r = records_[w.slot];
    return r.live && !r.in_step && r.kind == kind && r.wait_seq == w.seq;
}

void Scheduler::take_begun_before(std::vector<Waiter>& list, uint64_t limit, WaitKind kind, std::vector<Waiter>& out) {
    size_t keep = 0;
    for (const Waiter& w : list) {
        if (!still_waiting(w, kind)) continue;
        if (w.seq <= limit) out.push_back(w);
        else list[keep++] = w;
    }
    list.resize(keep);
}

void Scheduler::pop_due(Timers& timers, double now, WaitKind kind, std::vector<Waiter>& out) {
    if (!(timers.earliest <= now + kDueSlack)) return;
    double earliest = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < timers.lane_count; ++i) {
        Lane& lane = timers.lanes[i];
        if (lane.empty()) continue;
        while (!lane.empty()) {
            const Waiter& w = lane.waits[lane.head];
            if (!(w.due <= now + kDueSlack)) break;
            if (still_waiting(w, kind)) {
                // A wait of (about) 0 begun during this frame belongs to the next one, and so do
                // the lane's later ones, begun after it.
                if (w.seq > frame_seq_) break;
                out.push_back(w);
            }
            ++lane.head;
        }
        if (lane.empty()) {
            lane.waits.clear();
            lane.head = 0;
            continue;
        }
        if (lane.head >= 64 && lane.head * 2 >= lane.waits.size()) {
            lane.waits.erase(lane.waits.begin(), lane.waits.begin() + static_cast<std::ptrdiff_t>(lane.head));
            lane.head = 0;
        }
        earliest = std::min(earliest, lane.waits[lane.head].due);
    }
    std::vector<Waiter>& heap = timers.heap;
    deferred_.clear();
    while (!heap.empty() && heap.front().due <= now + kDueSlack) {
        std::pop_heap(heap.begin(), heap.end(), DueLater{});
        Waiter w = heap.back();
        heap.pop_back();
        if (!still_waiting(w, kind)) continue;
        // A wait of (about) 0 begun during this frame belongs to the next one.
        (w.seq <= frame_seq_ ? out : deferred_).push_back(w);
    }
    for (const Waiter& w : deferred_) {
        heap.push_back(w);
        std::push_heap(heap.begin(), heap.end(), DueLater{});
    }
    if (!heap.empty()) earliest = std::min(earliest, heap.front().due);
    timers.earliest = earliest;
}

void Scheduler::resume_sorted(std::vector<Waiter>& due) {
    // Timers that came due together mostly leave the heap in the order they began already.
    auto began_earlier = [](const Waiter& a, const Waiter& b) { return a.seq < b.seq; };
    if (!std::is_sorted(due.begin(), due.end(), began_earlier)) std::sort(due.begin(), due.end(), began_earlier);
    for (const Waiter& w : due) {
        // An earlier routine of this phase may have stopped this one.
        const Record& r = records_[w.slot];
        if (r.live && r.wait_seq == w.seq && !r.in_step) step(w.slot);
    }
}

void Scheduler::resume_frame_waits() {
    std::vector<Waiter> due;
    due.swap(scratch_);  // keeps the capacity from frame to frame
    due.clear();
    take_begun_before(frame_waiters_, frame_seq_, WaitKind::next_frame, due);
    pop_due(game_timers_, game_time_, WaitKind::game_seconds, due);
    pop_due(real_timers_, real_time_, WaitKind::real_seconds, due);
    resume_sorted(due);
    due.swap(scratch_);
}

void Scheduler::resume_physics_step() {
    std::vector<Waiter> due;
    due.swap(step_scratch_);  // keeps the capacity from step to step
    due.clear();
    // The list is in the order the waits began (each is appended as it begins): those begun
    // before this step are its first ones, most steps all of them. Waits ended meanwhile stay
    // listed until then; resuming skips them.
    size_t begun = 0;
    while (begun < physics_waiters_.size() && physics_waiters_[begun].seq <= step_seq_) ++begun;
    if (begun == physics_waiters_.size()) {
        due.swap(physics_waiters_);
    } else {
        const auto first_later = physics_waiters_.begin() + static_cast<std::ptrdiff_t>(begun);
        due.assign(physics_waiters_.begin(), first_later);
        physics_waiters_.erase(physics_waiters_.begin(), first_later);
    }
    resume_sorted(due);
    due.clear();
    due.swap(step_scratch_);  // the room of this step's list, for the next step's
}

void Scheduler::resume_end_of_frame() {
    std::vector<Waiter> due;
    due.swap(end_scratch_);
    due.clear();
    due.swap(end_waiters_);  // waits begun while resuming belong to the next frame's end
    std::erase_if(due, [&](const Waiter& w) { return !still_waiting(w, WaitKind::end_of_frame); });
    resume_sorted(due);
    due.swap(end_scratch_);  // the room of this frame's list, for the next frame's waits
}

}  // namespace engine
