#pragma once
#include <cstddef>
#include <functional>

namespace present {

// Runs job(0) .. job(count - 1) spread over the machine's cores and returns when all are done.
// Jobs must not touch the renderer: SDL draws on one thread only.
void run_in_parallel(size_t count, const std::function<void(size_t)>& job);

// Settles on this thread what SDL and its picture loader set up on first use without a lock (the
// CPU's features, the PNG decoder): called before a thread that makes pictures starts beside
// others that use SDL, such as the one opening the window.
void prepare_picture_threads();

}  // namespace present
