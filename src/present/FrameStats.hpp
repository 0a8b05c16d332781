#pragma once
#include <string>
#include <vector>

namespace present {

// What the frames of a window run cost the CPU: the update, drawing and presenting of each frame,
// the wait for the display left out. The first second of every scene is left out too (building
// the scene and its first pictures are the loading's cost, not play's). Plain C++, so that the
// browser's frame step can feed it as the window loop does.
class FrameStats {
public:
    static constexpr double budget_ms = 16.7;  // one frame at 60 frames a second
    static constexpr double scene_settle_seconds = 1.0;

    // One frame of `scene`, finished at `real_time` seconds, that took `cpu_seconds`.
    void add(const std::string& scene, double real_time, double cpu_seconds);

    struct Summary {
        long frames = 0;
        double mean_ms = 0, p50_ms = 0, p95_ms = 0, p99_ms = 0, max_ms = 0;
        long over_budget = 0;
    };
    Summary summary() const;
    // The summary as one JSON object: frames, mean_ms, p50_ms, p95_ms, p99_ms, max_ms, over_budget.
    std::string json() const;
    // Writes json() to the file; false with `error` set when it cannot.
    bool write(const std::string& path, std::string& error) const;

private:
    std::string scene_;
    double scene_since_ = 0;
    std::vector<double> frame_ms_;
};

}  // namespace present
