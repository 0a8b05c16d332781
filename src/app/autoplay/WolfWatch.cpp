#include "app/autoplay/WolfWatch.hpp"

#include <algorithm>
#include <cmath>

#include "app/autoplay/FarmGrid.hpp"
#include "app/autoplay/Perception.hpp"

namespace app {
namespace {

constexpr float kVisionRange = 4.0f;  // the quarter circle toward the top of the map
constexpr float kConeRange = 3.0f;    // the fan on the clockwise side of the heading
constexpr float kConeWidth = 80.0f;   // degrees
constexpr float kTooClose = 1.8f;     // a wolf this near touches the farmer before he turns
constexpr double kForgetAfter = 1.5;  // seconds without a look before a wolf's speed is guessed anew

float Degrees(engine::vec2 v) {
    float a = std::atan2(v.y, v.x) * engine::rad_to_deg;
    return a < 0 ? a + 360 : a;
}

// How far clockwise from `from` the angle `to` lies, in [0, 360).
float Clockwise(float from, float to) {
    float d = from - to;
    while (d < 0) d += 360;
    while (d >= 360) d -= 360;
    return d;
}

}  // namespace

void WolfWatch::update(const Sight& sight, double now) {
    farmer_ = sight.farmer;
    wolves_.clear();
    std::vector<Memory> next;
    for (const SeenWolf& seen : sight.wolves) {
        WatchedWolf w;
        w.index = seen.index;
        w.pos = seen.pos;
        w.chasing = seen.chasing;
        w.rushing = seen.rushing;
        w.on_screen = seen.on_screen;
        for (const Memory& m : memory_) {
            if (m.index != seen.index || now - m.at > kForgetAfter || now <= m.at) continue;
            const engine::vec2 v = (seen.pos - m.pos) / static_cast<float>(now - m.at);
            // A jump (a wolf back from the dead) is no speed.
            w.vel = v.length() > 6 ? engine::vec2{} : m.vel * 0.6f + v * 0.4f;
        }
        // A wolf sent somewhere shows its arrow; it is coming for the farmer when it heads his way.
        const engine::vec2 to_me = sight.farmer - seen.pos;
        const bool coming = seen.marked && !seen.rushing && w.vel.length() > 0.5f &&
                            dot(w.vel, to_me) > 0.6f * w.vel.length() * to_me.length();
        w.after_me = w.chasing || coming;
        wolves_.push_back(w);
        next.push_back({seen.index, seen.pos, w.vel, now});
    }
    memory_ = std::move(next);
}

bool WolfWatch::sees_from(const FarmGrid& grid, engine::vec2 eye, engine::vec2 heading, engine::vec2 p, float margin) {
    const engine::vec2 d = p - eye;
    const float dist = d.length();
    if (dist < kTooClose + margin * 0.5f) return true;
    if (dist > kVisionRange + margin) return false;
    bool in_view = false;
    // The quarter circle: within 45 degrees of straight up (a little wider with the margin).
    if (d.y > -margin * 0.5f && std::fabs(d.x) <= d.y + margin) in_view = true;
    if (!in_view && dist < kConeRange + margin) {
        const float h = heading.length() > 0.2f ? Degrees(heading) : 0.0f;
        const float cw = Clockwise(h, Degrees(d));
        if (cw <= kConeWidth + 15 || cw >= 345) in_view = true;
    }
    return in_view && grid.clear_sight(eye, p);
}

bool WolfWatch::could_see(const FarmGrid& grid, const WatchedWolf& w, engine::vec2 p, float margin) const {
    for (float ahead : {0.0f, 0.6f, 1.2f})
        if (sees_from(grid, w.pos + w.vel * ahead, w.vel, p, margin)) return true;
    return false;
}

int WolfWatch::seen_by(const FarmGrid& grid, engine::vec2 p, float margin) const {
    int n = 0;
    for (const WatchedWolf& w : wolves_) n += could_see(grid, w, p, margin) ? 1 : 0;
    return n;
}

bool WolfWatch::hunted() const {
    return std::any_of(wolves_.begin(), wolves_.end(), [](const WatchedWolf& w) { return w.after_me; });
}

float WolfWatch::nearest(engine::vec2 p) const {
    float best = 1e6f;
    for (const WatchedWolf& w : wolves_) best = std::min(best, distance(w.pos, p));
    return best;
}

}  // namespace app
