/*
 * Reads the calling thread's CPU clock through clock_gettime; under Emscripten, or without that
 * clock id, fixed answers stand in so callers still build.
 */
#include "present/ThreadClock.hpp"

#include <ctime>

namespace present {

#if defined(CLOCK_THREAD_CPUTIME_ID) && !defined(__EMSCRIPTEN__)

bool ThreadClock::available() {
    timespec t{};
    return clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0;
}

double ThreadClock::seconds() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    // 2 s and 500000000 ns give 2.5.
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

#else

bool ThreadClock::available() { return false; }
double ThreadClock::seconds() { return 0; }

#endif

}  // namespace present
