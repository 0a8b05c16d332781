#include "app/autoplay/Dangers.hpp"

#include "app/autoplay/Perception.hpp"
#include "app/autoplay/Tuning.hpp"
#include "app/autoplay/WolfWatch.hpp"

namespace app {
namespace {

using Cell = FarmGrid::Cell;
using engine::vec2;

constexpr float kSeenCost = 25;       // cost of walking through a cell a wolf looks at
constexpr float kRevivalRoom = 2.8f;  // units kept from a place of the wolves while a killed wolf may come back

}  // namespace

void Dangers::update(const Sight& s, double now) {
    if (s.kills != kills_) {
        kills_ = s.kills;
        killed_at_ = now;
    }
    const size_t n = static_cast<size_t>(grid_.width() * grid_.height());
    danger_.assign(n, 0);
    watched_.assign(n, 0);
    calm_view_.assign(n, 0);
    constexpr int kReach = 7;  // cells around a wolf that its eyes, its next second and its body can reach
    for (const WatchedWolf& w : watch_.wolves()) {
        const Cell at = FarmGrid::cell_of(w.pos);
        for (int y = at.y - kReach; y <= at.y + kReach; ++y)
            for (int x = at.x - kReach; x <= at.x + kReach; ++x) {
                const Cell c{x, y, 0};
                if (!grid_.inside(c)) continue;
                const size_t i = static_cast<size_t>(grid_.index(c));
                const vec2 p = FarmGrid::centre(c);
                const float d = distance(w.pos, p);
                const bool seen = watch_.could_see(grid_, w, p, 0.3f);
                if (d < 1.6f) danger_[i] = FarmGrid::unreachable;
                else if (danger_[i] < FarmGrid::unreachable)
                    danger_[i] += (seen ? kSeenCost : 0) + (d < 3 ? (3 - d) * 4 : 0);
                if (watch_.could_see(grid_, w, p, kViewMargin + 0.5f)) ++watched_[i];
                if (seen && !w.after_me) calm_view_[i] = 1;
            }
    }
    // A killed wolf comes back a few seconds later on one of the places the wolves wander to:
    // until then the farmer keeps off those without a tower.
    if (now - killed_at_ < kRevivalCare)
        for (const vec2 spot : s.spots) {
            if (guarded(s, spot) || (s.has_key && distance(spot, s.goal) < 1)) continue;  // the door is worth it
            const Cell at = FarmGrid::cell_of(spot);
            for (int y = at.y - 4; y <= at.y + 4; ++y)
                for (int x = at.x - 4; x <= at.x + 4; ++x)
                    if (const Cell c{x, y, 0}; grid_.inside(c) && distance(FarmGrid::centre(c), spot) < kRevivalRoom)
                        danger_[static_cast<size_t>(grid_.index(c))] = FarmGrid::unreachable;
        }
}

float Dangers::cost(Cell c) const {
    return grid_.inside(c) ? danger_[static_cast<size_t>(grid_.index(c))] : FarmGrid::unreachable;
}

bool Dangers::guarded(const Sight& s, vec2 spot) {
    for (const vec2 t : s.towers)
        if (distance(t, spot) < 1.5f) return true;
    return false;
}

}  // namespace app
