#pragma once
#include <string>
#include <vector>

namespace present {

// What the frames of a window run cost the CPU: the update, drawing and presenting of each frame,
// the wait for the display left out. The first second of every scene is left out too (building
// the scene and its first pictures are the loading's cost, not play's). Each frame is timed twice:
// by the thread's CPU clock, the frame's own cost, and by the wall clock, which also counts the
// time the system ran something else mid-frame; where there is no CPU clock (the browser) the two
// are the same. Plain C++, so that the browser's frame step can feed it as the window loop does.
class FrameStats {
public:
    static constexpr double budget_ms = 16.7;  // one frame at 60 frames a second
    static constexpr double scene_settle_seconds = 1.0;

    // One frame of `scene`, finished at `real_time` seconds, that took `cpu_seconds` of the CPU and
    // `wall_seconds` on the clock.
    void add(const std::string& scene, double real_time, double cpu_seconds, double wall_seconds);

    struct Summary {
        long frames = 0;
        double mean_ms = 0, p50_ms = 0, p95_ms = 0, p99_ms = 0, max_ms = 0;
        long over_budget = 0;
    };
    Summary summary() const;       // by the CPU clock
    Summary wall_summary() const;  // by the wall clock
    // The summary as one JSON object: frames, mean_ms, p50_ms, p95_ms, p99_ms, max_ms, over_budget
    // by the CPU clock, and the same figures by the wall clock as the object `wall`.
    std::string json() const;
    // Writes json() to the file; false with `error` set when it cannot.
    bool write(const std::string& path, std::string& error) const;

private:
    std::string scene_;
    double scene_since_ = 0;
    std::vector<double> cpu_ms_, wall_ms_;
};

}  // namespace present
