#include "app/autoplay/Walker.hpp"

#include "app/autoplay/FarmGrid.hpp"

namespace app {
namespace {
constexpr float kBody = 0.33f;        // the farmer's body and a hair
constexpr double kHeadwayTime = 0.5;  // seconds over which headway is measured
constexpr float kHeadway = 0.2f;      // units the farmer should cover in that time at least
}  // namespace

void Walker::go(std::vector<engine::vec2> way) {
    way_ = std::move(way);
    next_ = 0;
}

engine::vec2 Walker::steer(const FarmGrid& grid, engine::vec2 farmer, double now) {
    if (way_.empty()) {
        mark_at_ = -1;
        stuck_ = false;
        return {};
    }
    while (next_ + 1 < way_.size() &&
           (distance(farmer, way_[next_]) < reach || grid.clear_line(farmer, way_[next_ + 1], kBody)))
        ++next_;
    if (next_ + 1 == way_.size() && distance(farmer, way_.back()) < reach) {
        way_.clear();
        return {};
    }
    if (mark_at_ < 0 || now - mark_at_ >= kHeadwayTime) {
        stuck_ = mark_at_ >= 0 && distance(farmer, mark_) < kHeadway;
        mark_ = farmer;
        mark_at_ = now;
    }
    return (way_[next_] - farmer).normalized();
}

}  // namespace app
