#include "app/autoplay/Evasion.hpp"

#include <algorithm>
#include <cmath>

#include "app/autoplay/Dangers.hpp"
#include "app/autoplay/Errand.hpp"
#include "app/autoplay/Hands.hpp"
#include "app/autoplay/Perception.hpp"
#include "app/autoplay/Tuning.hpp"
#include "app/autoplay/Walker.hpp"
#include "app/autoplay/WolfWatch.hpp"

namespace app {
namespace {

using Cell = FarmGrid::Cell;
using engine::vec2;

constexpr double kPlanGap = 0.15;    // seconds between two flight plans
constexpr float kFleeHorizon = 12;   // units a flight looks ahead
constexpr float kChaseRange = 14;    // a chasing wolf further off gives up soon
constexpr float kLureRange = 6.5f;   // a wolf sent to the farmer's place is let come this near
constexpr float kTooNear = 2.2f;     // any wolf this near is run from
constexpr float kHeadingNear = 5;    // a wolf heading this way this near is run from
constexpr double kMinFlight = 1.0;   // seconds a flight lasts at least
constexpr float kTrapReach = 4.5f;   // a chasing wolf this near is worth a trap: each one it
constexpr double kTrapGap = 1.0;     // runs into holds it a second, and a chase ends at ten units
constexpr int kTrapLimit = 300;      // the dearest trap worth buying
constexpr float kDoorPull = 0.3f;    // what a unit nearer the door is worth in a flight with the key
constexpr float kTowerFlight = 18;   // units a flight goes to reach a tower
constexpr float kTowerLead = 1.5f;   // units the farmer must be ahead of the wolves at the tower
constexpr float kBaitFlight = 40;    // a wolf sent after the farmer walks in his steps: he leads
constexpr float kBaitLead = 0.5f;    // it this far to a tower, and it follows him onto it
constexpr float kHoldBehind = 1;     // a sent wolf is waited for this far behind a tower, on the far side,
constexpr float kHoldWalk = 12;      // if the farmer gets there within this walk,
constexpr float kHoldSpare = 1;      // this many units before the wolf gets to the tower,
constexpr float kHoldNear = 3.5f;    // and until it is this near: then he runs on
constexpr float kHoldReach = 0.3f;   // how near the waiting place counts as there
constexpr float kOverTower = 0.45f;  // how near the tower counts as over it
constexpr double kPastTower = 1.0;
constexpr float kDropReach = 8;   // a wolf after the farmer this near is worth a tower on his way:
constexpr float kDropApart = 3;   // he walks on over it and the wolf follows into the stings
constexpr double kDropGap = 2.0;  // seconds the farmer runs on past it before a new plan

}  // namespace

bool Evasion::flee(const Sight& s, double now) {
    std::vector<const WatchedWolf*> hunters;
    bool coming = false;                     // a wolf sent to the farmer's place is on its way, still far
    const float k = fleeing_ ? 1.3f : 1.0f;  // a flight goes on a little past the point where it began
    for (const WatchedWolf& w : watch_.wolves()) {
        const float d = distance(w.pos, s.farmer) / k;
        // A roaming wolf that passes by or stands is no reason to run; one that heads this way is.
        const vec2 toward = (s.farmer - w.pos).normalized();
        const bool heading_here = w.vel.length() > 0.5f && dot(w.vel.normalized(), toward) > 0.5f;
        // A wolf killed in a chase comes back still set on the farmer for a few seconds, without its mark.
        const bool back_from_death = now - dangers_.killed_at() > 4.5 && now - dangers_.killed_at() < 11.0;
        if ((w.chasing && d < kChaseRange) || (w.after_me && d < kLureRange) || d < kTooNear ||
            (heading_here && (d < kHeadingNear || (back_from_death && d < kPocketAlarm))))
            hunters.push_back(&w);
        else if ((w.after_me && d < kChaseRange) || (d < kPocketAlarm && heading_here)) coming = true;
    }
    // It will come all the way: it is led over a tower, or met in the open where a chase can be run.
    if (hunters.empty() && coming) {
        for (const WatchedWolf& w : watch_.wolves())
            if (w.after_me || distance(w.pos, s.farmer) < kPocketAlarm * k) hunters.push_back(&w);
    }
    if (hunters.empty() && fleeing_ && now - flee_since_ < kMinFlight) return true;
    if (hunters.empty()) {
        if (fleeing_) hands_.note("is safe again");
        fleeing_ = false;
        return false;
    }
    if (!fleeing_) {
        fleeing_ = true;
        flee_since_ = now;
        ++hands_.log().flights;
        hands_.note(hunters.front()->chasing ? "runs from a chasing wolf" : "runs from a wolf coming its way");
        errand_.restart(now);
        next_plan_ = 0;
        flee_target_ = -1;
    }
    if (!drop_tower(s, now)) drop_trap(s, now);
    if (over_tower_.has_value() && distance(s.farmer, *over_tower_) < kOverTower) {
        // Just over it: the way on past it was planned with it, and the wolf follows into the stings.
        passed_tower_ = *over_tower_;
        passed_at_ = now;
        over_tower_.reset();
        next_plan_ = now + kPastTower;
    }
    if (now < next_plan_ && walker_.walking()) return true;
    next_plan_ = now + kPlanGap;

    std::vector<std::vector<float>> theirs;
    for (const WatchedWolf* w : hunters) theirs.push_back(grid_.distances(w->pos));
    auto keep_off = [this](Cell c) {
        const vec2 p = FarmGrid::centre(c);
        float cost = 0;
        for (const WatchedWolf& w : watch_.wolves())
            if (distance(w.pos, p) < 1.7f) return FarmGrid::unreachable;
        if (dangers_.at(static_cast<size_t>(grid_.index(c))) >= FarmGrid::unreachable) return FarmGrid::unreachable;
        if (dangers_.calm_view(static_cast<size_t>(grid_.index(c)))) cost += 8;
        return cost;
    };
    const std::vector<float> mine = grid_.distances(s.farmer, keep_off);
    const int here = grid_.index(FarmGrid::cell_of(s.farmer));
    // The best cell to run to: one the farmer reaches well before the wolves, far from them, with
    // room around it to run on (a pocket between fences and trees is where a chase ends badly).
    const int cells = grid_.width() * grid_.height();
    std::vector<float> lead(static_cast<size_t>(cells), -1e9f), them(static_cast<size_t>(cells), 1e6f);
    for (int i = 0; i < cells; ++i) {
        for (const auto& d : theirs)
            them[static_cast<size_t>(i)] = std::min(them[static_cast<size_t>(i)], d[static_cast<size_t>(i)]);
        const float me = mine[static_cast<size_t>(i)];
        if (me < FarmGrid::unreachable)
            lead[static_cast<size_t>(i)] = std::min(them[static_cast<size_t>(i)], 40.0f) - me;
    }
    // A wolf sent after him, still on its way, is waited for behind a tower: it walks into the stings
    // on its way to him, or sees him and runs straight through them.
    if (std::optional<vec2> spot = behind_tower(s, *hunters.front(), mine, them)) {
        if (distance(s.farmer, *spot) < kHoldReach) {
            walker_.stop();
        } else {
            std::vector<vec2> way = grid_.path(s.farmer, FarmGrid::cell_of(*spot), keep_off);
            way.push_back(*spot);
            walker_.go(std::move(way));
        }
        return true;
    }
    // A tower the farmer reaches well before the wolves is the best way out: he runs over it and on,
    // and the wolf on his heels is stung to death as it follows.
    if (std::vector<vec2> way = way_over_tower(s, *hunters.front(), mine, them, keep_off, now); !way.empty()) {
        walker_.go(std::move(way));
        return true;
    }
    // With the key, a flight that also brings the farmer nearer the door is worth more.
    std::vector<float> to_door;
    if (s.has_key) to_door = grid_.distances(s.goal);
    auto score_of = [&](int i) {
        const float me = mine[static_cast<size_t>(i)];
        if (!(me < kFleeHorizon) || i == here || lead[static_cast<size_t>(i)] < 1.0f) return -1e9f;
        float score = std::min(lead[static_cast<size_t>(i)], 8.0f) +
                      0.3f * std::min(them[static_cast<size_t>(i)], 16.0f) +
                      0.03f * static_cast<float>(grid_.openness(grid_.cell_at(i)));
        if (!to_door.empty() && to_door[static_cast<size_t>(i)] < FarmGrid::unreachable &&
            to_door[static_cast<size_t>(here)] < FarmGrid::unreachable)
            score += kDoorPull *
                     std::clamp(to_door[static_cast<size_t>(here)] - to_door[static_cast<size_t>(i)], -12.0f, 12.0f);
        return score;
    };
    int best = -1;
    float best_score = -1e9f;
    for (int i = 0; i < cells; ++i)
        if (const float sc = score_of(i); sc > best_score) {
            best_score = sc;
            best = i;
        }
    // Holding on to the last choice while it is nearly as good keeps the farmer from dithering.
    if (flee_target_ >= 0 && best >= 0 && score_of(flee_target_) > best_score - 1.0f) best = flee_target_;
    flee_target_ = best;
    if (best < 0) {
        // Nowhere good to go: straight away from the nearest.
        walker_.go({s.farmer + (s.farmer - hunters.front()->pos).normalized() * 2.0f});
        return true;
    }
    walker_.go(grid_.path(s.farmer, grid_.cell_at(best), keep_off));
    return true;
}

std::vector<vec2> Evasion::way_over_tower(const Sight& s, const WatchedWolf& hunter, const std::vector<float>& mine,
                                          const std::vector<float>& them, const std::function<float(Cell)>& keep_off,
                                          double now) {
    const vec2* best = nullptr;
    const bool follows = !hunter.chasing;  // sent after him, not yet chasing
    float best_walk = follows ? kBaitFlight : kTowerFlight;
    const float lead = follows ? kBaitLead : kTowerLead;
    for (const vec2& t : s.towers) {
        if (now - passed_at_ < 3 && distance(t, passed_tower_) < 0.5f) continue;
        const size_t i = static_cast<size_t>(grid_.index(FarmGrid::cell_of(t)));
        if (!grid_.inside(FarmGrid::cell_of(t)) || !(mine[i] < best_walk) || them[i] - mine[i] < lead) continue;
        best_walk = mine[i];
        best = &t;
    }
    if (!best) {
        over_tower_.reset();
        return {};
    }
    std::vector<vec2> way = grid_.path(s.farmer, FarmGrid::cell_of(*best), keep_off);
    if (way.empty()) return {};
    way.back() = *best;
    // On past it, away from the wolf: straight on where the ground allows, else turning aside.
    vec2 on = (*best - hunter.pos).normalized();
    if (way.size() >= 2) on = (*best - way[way.size() - 2]).normalized();
    for (float turn : {0.0f, 30.0f, -30.0f, 60.0f, -60.0f, 90.0f, -90.0f}) {
        const float a = turn * engine::deg_to_rad;
        const vec2 d{on.x * std::cos(a) - on.y * std::sin(a), on.x * std::sin(a) + on.y * std::cos(a)};
        const vec2 beyond = *best + d * 3.0f;
        if (grid_.blocked(FarmGrid::cell_of(beyond)) || !grid_.clear_line(*best, beyond, 0.33f)) continue;
        way.push_back(beyond);
        break;
    }
    over_tower_ = *best;
    return way;
}

std::optional<vec2> Evasion::behind_tower(const Sight& s, const WatchedWolf& hunter, const std::vector<float>& mine,
                                          const std::vector<float>& them) const {
    if (hunter.chasing || !hunter.after_me || distance(hunter.pos, s.farmer) < kHoldNear) return std::nullopt;
    std::optional<vec2> best;
    float best_walk = kHoldWalk;
    for (const vec2& t : s.towers) {
        const vec2 p = t + (t - hunter.pos).normalized() * kHoldBehind;
        const Cell c = FarmGrid::cell_of(p), tc = FarmGrid::cell_of(t);
        if (!grid_.inside(c) || !grid_.inside(tc) || grid_.blocked(c)) continue;
        const float me = mine[static_cast<size_t>(grid_.index(c))];
        if (!(me < best_walk) || them[static_cast<size_t>(grid_.index(tc))] < me + kHoldSpare) continue;
        best_walk = me;
        best = p;
    }
    return best;
}

bool Evasion::drop_tower(const Sight& s, double now) {
    if (now - last_drop_ < kDropGap) return false;
    bool on_me = false;
    for (const WatchedWolf& w : watch_.wolves())
        on_me = on_me || (w.after_me && distance(w.pos, s.farmer) < kDropReach);
    if (!on_me) return false;
    for (const vec2 t : s.towers)
        if (distance(t, s.farmer) < kDropApart) return false;
    const int l1 = s.tower_price[0], l2 = s.tower_price[1];
    const int level = l1 <= s.gold && l1 < l2 ? 1 : l2 <= s.gold ? 2 : l1 <= s.gold ? 1 : 0;
    if (level == 0) return false;
    if (!hands_.choose_action(s, ActionEnum::Tower, now)) return true;
    if (s.level != level) {
        hands_.tap("SetBuildingLevel:" + std::to_string(level), now);
        return true;
    }
    if (hands_.tap("DoAction", now)) {
        last_drop_ = now;
        ++hands_.log().towers;
        hands_.note("drops a bee tower of level " + std::to_string(level) + " in the wolf's way");
    }
    return true;
}

void Evasion::drop_trap(const Sight& s, double now) {
    if (now - last_trap_ < kTrapGap || s.gold < s.trap_price || s.trap_price > kTrapLimit) return;
    bool near = false;
    for (const WatchedWolf& w : watch_.wolves()) near = near || (w.after_me && distance(w.pos, s.farmer) < kTrapReach);
    if (!near) return;
    if (!hands_.choose_action(s, ActionEnum::Trap, now)) return;
    if (hands_.tap("DoAction", now)) {
        last_trap_ = now;
        ++hands_.log().traps;
        hands_.note("drops a trap");
    }
}

bool Evasion::plan_due(bool& moving, double now) {
    if (!moving) {
        moving = true;
        errand_.restart(now);
        next_plan_ = 0;
    }
    if (now < next_plan_ && walker_.walking()) return false;
    next_plan_ = now + kPlanGap;
    return true;
}

bool Evasion::leave_spots(const Sight& s, double now) {
    if (dangers_.cost(FarmGrid::cell_of(s.farmer)) < FarmGrid::unreachable ||
        now - dangers_.killed_at() >= kRevivalCare) {
        leaving_ = false;
        return false;
    }
    if (!plan_due(leaving_, now)) return true;
    // The nearest cell out of reach of a wolf coming back, walking over the ground as it is.
    const std::vector<float> mine = grid_.distances(s.farmer);
    int best = -1;
    for (int i = 0; i < grid_.width() * grid_.height(); ++i)
        if (dangers_.at(static_cast<size_t>(i)) < FarmGrid::unreachable &&
            mine[static_cast<size_t>(i)] < FarmGrid::unreachable &&
            (best < 0 || mine[static_cast<size_t>(i)] < mine[static_cast<size_t>(best)]))
            best = i;
    if (best < 0) return false;
    walker_.go(grid_.path(s.farmer, grid_.cell_at(best)));
    return true;
}

bool Evasion::step_aside(const Sight& s, double now) {
    const bool seen = watch_.seen_by(grid_, s.farmer, kViewMargin) > 0;
    if (!seen) {
        stepping_aside_ = false;
        return false;
    }
    if (!plan_due(stepping_aside_, now)) return true;
    const std::vector<float> mine = grid_.distances(s.farmer, [this](Cell c) { return dangers_.cost(c); });
    int best = -1;
    float best_cost = 1e9f;
    for (int i = 0; i < grid_.width() * grid_.height(); ++i) {
        const float me = mine[static_cast<size_t>(i)];
        if (!(me < 30)) continue;
        const vec2 p = FarmGrid::centre(grid_.cell_at(i));
        if (dangers_.watched(static_cast<size_t>(i)) > 0) continue;
        const float cost = me + std::max(0.0f, 6 - watch_.nearest(p));
        if (cost < best_cost) {
            best_cost = cost;
            best = i;
        }
    }
    if (best < 0) return false;
    walker_.go(grid_.path(s.farmer, grid_.cell_at(best), [this](Cell c) { return dangers_.cost(c); }));
    return true;
}

}  // namespace app
