#include "present/Parallel.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <thread>
#include <vector>

namespace present {

namespace {
constexpr unsigned max_threads = 8;
}

void run_in_parallel(size_t count, const std::function<void(size_t)>& job) {
    // A few cores are enough: each job holds a whole picture in memory while it runs.
    const size_t cores = std::clamp(std::thread::hardware_concurrency(), 1u, max_threads);
    const size_t helpers = std::min(cores, count) - (count > 0 ? 1 : 0);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < count; i = next++) job(i);
    };
    // The jobs make SDL surfaces, and SDL detects the CPU's features (SSE2 and the like) on first
    // use without a lock: threads asking at once can leave it believing there are none, for good,
    // and then it has no way to convert a sound (every clip "cannot be played") and blits without
    // its vector code. Asked here first, on one thread, the answer is whole before any job starts.
    if (helpers > 0) (void)SDL_HasSSE2();
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t i = 0; i < helpers; ++i) threads.emplace_back(work);
    work();  // this thread takes its share too
    for (auto& t : threads) t.join();
#if defined(__GLIBC__)
    // Each helper thread got a heap of its own; what the jobs freed there goes back to the system
    // rather than staying reserved for threads that are gone.
    if (helpers > 0) malloc_trim(0);
#endif
}

void prepare_picture_threads() {
    (void)SDL_HasSSE2();  // see run_in_parallel
    IMG_Init(IMG_INIT_PNG);
}

}  // namespace present
