#pragma once
#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class Scheduler;

// What a suspended routine waits for.
enum class WaitKind : uint8_t { none, game_seconds, real_seconds, next_frame, end_of_frame, physics_step };

struct RoutinePromise;

// A timed routine: a coroutine that a component launches and that suspends itself at waits.
// Until it is launched the Routine owns the coroutine frame; launching hands it to the scheduler.
class [[nodiscard]] Routine {
public:
    using promise_type = RoutinePromise;
    using handle_type = std::coroutine_handle<RoutinePromise>;

    explicit Routine(handle_type h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    handle_type release() { return std::exchange(h_, {}); }

private:
    void reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    handle_type h_;
};

struct RoutinePromise {
    Scheduler* scheduler = nullptr;
    uint32_t slot = 0;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Routine::handle_type::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
};

// The awaitable behind every wait. Waits never complete at once: even a wait of 0 seconds
// resumes in a later frame, as players of the game's timing expect.
struct Wait {
    WaitKind kind;
    double amount = 0;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::handle_type h) const;
    void await_resume() const noexcept {}
};

// Waits, for `co_await` inside a routine.
inline Wait wait_seconds(double s) { return {WaitKind::game_seconds, s}; }
inline Wait wait_real_seconds(double s) { return {WaitKind::real_seconds, s}; }
inline Wait next_frame() { return {WaitKind::next_frame, 0}; }
inline Wait end_of_frame() { return {WaitKind::end_of_frame, 0}; }
inline Wait next_physics_step() { return {WaitKind::physics_step, 0}; }

// Names one launched routine. An empty handle means "not running"; a handle outlives its routine
// harmlessly (generation-checked).
struct RoutineHandle {
    uint32_t slot = 0;
    uint32_t generation = 0;  // 0: empty
    explicit operator bool() const { return generation != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
