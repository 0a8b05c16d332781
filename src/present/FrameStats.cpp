/*
 * Collects CPU and wall times per frame in milliseconds and reduces them to summaries, written as
 * JSON. Frames that follow a scene change are dropped until the scene has settled; the others go
 * into two parallel vectors. Each summary sorts its own copy, so the samples stay in recorded
 * order.
 */
#include "present/FrameStats.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numeric>

namespace present {

namespace {

// The nearest-rank percentile of sorted values: the smallest that at least `p` of them do not exceed.
double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    // With 10 values and p = 0.95, ceil(9.5) gives rank 10, index 9; the clamp keeps p = 0 from
    // wrapping below index 0.
    auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

FrameStats::Summary summarise(std::vector<double> sorted) {
    FrameStats::Summary s;
    s.frames = static_cast<long>(sorted.size());
    if (sorted.empty()) return s;
    std::sort(sorted.begin(), sorted.end());
    s.mean_ms = std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
    s.p50_ms = percentile(sorted, 0.50);
    s.p95_ms = percentile(sorted, 0.95);
    s.p99_ms = percentile(sorted, 0.99);
    s.max_ms = sorted.back();
    // Relies on the sort above; a frame exactly on budget is not counted.
    s.over_budget =
        static_cast<long>(sorted.end() - std::upper_bound(sorted.begin(), sorted.end(), FrameStats::budget_ms));
    return s;
}

std::string figures(const FrameStats::Summary& s) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "\"frames\": %ld, \"mean_ms\": %.3f, \"p50_ms\": %.3f, \"p95_ms\": %.3f, \"p99_ms\": %.3f, "
                  "\"max_ms\": %.3f, \"over_budget\": %ld",
                  s.frames, s.mean_ms, s.p50_ms, s.p95_ms, s.p99_ms, s.max_ms, s.over_budget);
    return text;
}

}  // namespace

void FrameStats::add(const std::string& scene, double real_time, double cpu_seconds, double wall_seconds) {
    // Returning to an earlier scene is a change too and starts the wait again.
    if (scene != scene_) {
        scene_ = scene;
        scene_since_ = real_time;
    }
    if (real_time - scene_since_ < scene_settle_seconds) return;
    cpu_ms_.push_back(cpu_seconds * 1000);
    wall_ms_.push_back(wall_seconds * 1000);
}

FrameStats::Summary FrameStats::summary() const { return summarise(cpu_ms_); }
FrameStats::Summary FrameStats::wall_summary() const { return summarise(wall_ms_); }

std::string FrameStats::json() const {
    return "{" + figures(summary()) + ", \"wall\": {" + figures(wall_summary()) + "}}";
}

bool FrameStats::write(const std::string& path, std::string& error) const {
    std::ofstream out(path, std::ios::trunc);
    if (out) out << json() << '\n';
    // Flushing before the test makes a failed write show here, as a failed open does.
    if (out.flush()) return true;
    error = "cannot write the frame statistics file " + path;
    return false;
}

}  // namespace present
