#include "app/autoplay/FarmerBrain.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/autoplay/Finger.hpp"
#include "app/autoplay/Perception.hpp"
#include "engine/events.hpp"

namespace app {
namespace {

using Cell = FarmGrid::Cell;
using engine::vec2;

constexpr int kKeyPrice = 10000;
constexpr std::array<int, 4> kReward{50, 95, 200, 520};  // a full house tax by level, as the HUD pays
constexpr double kTapGap = 0.05;       // a finger needs a few frames between taps
constexpr double kPlanGap = 0.15;      // seconds between two flight plans
constexpr double kSurveyGap = 20;      // seconds between two surveys of the house sites
constexpr float kViewMargin = 1.0f;    // units kept out of a wolf's view
constexpr float kSeenCost = 25;        // cost of walking through a cell a wolf looks at
constexpr float kFleeHorizon = 12;     // units a flight looks ahead
constexpr float kChaseRange = 14;      // a chasing wolf further off gives up soon
constexpr float kLureRange = 6.5f;     // a wolf sent to the farmer's place is let come this near
constexpr float kTooNear = 2.2f;       // any wolf this near is run from
constexpr float kHeadingNear = 5;      // a wolf heading this way this near is run from
constexpr double kMinFlight = 1.0;     // seconds a flight lasts at least
constexpr float kApart = 9;            // units between a crying house and any other
constexpr int kOpenGround = 150;       // openness under which the farmer is in a pocket
constexpr float kPocketAlarm = 9;      // a wolf this near sends the farmer out of a pocket
constexpr float kTrapReach = 4.5f;     // a chasing wolf this near is worth a trap: each one it
constexpr double kTrapGap = 1.0;       // runs into holds it a second, and a chase ends at ten units
constexpr int kTrapLimit = 300;        // the dearest trap worth buying
constexpr float kSafeExposure = 0.6f;  // house sites above this are not used
constexpr float kTreeRate = 8;         // gold a second the trees are reckoned to bring at first
constexpr int kDoorSpare = 45;         // seconds kept for the walk to the door
constexpr float kDoorPull = 0.3f;      // what a unit nearer the door is worth in a flight with the key
constexpr float kTowerFlight = 18;     // units a flight goes to reach a tower
constexpr float kTowerLead = 1.5f;     // units the farmer must be ahead of the wolves at the tower
constexpr float kOverTower = 0.45f;    // how near the tower counts as over it
constexpr int kKillPay = 1000;         // the n-th kill of a stage pays n times this
constexpr int kTowerLimit = 7;         // towers enough to cover the places the wolves go to most
constexpr float kRevivalRoom = 2.8f;   // units kept from such a place meanwhile
constexpr double kRevivalCare = 6.5;   // seconds after a kill the farmer keeps off the open places
constexpr double kPastTower = 1.0;
constexpr float kDropReach = 8;        // a wolf after the farmer this near is worth a tower on his way:
constexpr float kDropApart = 3;        // he walks on over it and the wolf follows into the stings
constexpr double kDropGap = 2.0;     // seconds the farmer runs on past it before a new plan

const Cell kSides[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

Cell Add(Cell a, Cell b) { return {a.x + b.x, a.y + b.y, 0}; }

}  // namespace

void FarmerBrain::begin(const Sight& sight, const engine::TileMap& fences) {
    grid_.reset(fences);
    watch_.reset();
    walker_.stop();
    task_ = {};
    log_ = {};
    next_survey_ = 0;
    tree_gold_ = 0;
    last_gold_ = sight.gold;
}

void FarmerBrain::trace(const Sight& s, double now) {
    // BARNGUARD_AUTOPLAY_TRACE=1 writes where the farmer and the wolves he knows of are, four times a
    // second, into the run's events: what the bot's choices are tuned on.
    static const bool on = std::getenv("BARNGUARD_AUTOPLAY_TRACE") != nullptr;
    if (!on || now < next_trace_) return;
    next_trace_ = now + 0.25;
    auto round = [](float v) { return std::round(v * 10) / 10; };
    nlohmann::json wolves = nlohmann::json::array();
    for (const WatchedWolf& w : watch_.wolves())
        wolves.push_back({{"index", w.index}, {"x", round(w.pos.x)}, {"y", round(w.pos.y)}, {"chasing", w.chasing},
                          {"after_me", w.after_me}});
    events_.emit("autoplay_trace",
                 {{"x", round(s.farmer.x)}, {"y", round(s.farmer.y)}, {"fleeing", fleeing_}, {"wolves", wolves}});
}

void FarmerBrain::note(const std::string& what) {
    events_.emit("autoplay", {{"what", what}});
}

bool FarmerBrain::tap(const std::string& name, double now) {
    if (now < next_tap_) return false;
    if (!finger_.tap(name)) return false;
    next_tap_ = now + kTapGap;
    return true;
}

bool FarmerBrain::choose_action(const Sight& s, ActionEnum a, double now) {
    if (s.main_action == a) return true;
    for (size_t k = 0; k < s.row.size(); ++k)
        if (s.row[k] == a) {
            tap("SwitchActionBtn:" + std::to_string(k), now);
            return false;
        }
    return false;
}

void FarmerBrain::map_dangers(const Sight& s, double now) {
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

float FarmerBrain::danger_cost(Cell c) const {
    return grid_.inside(c) ? danger_[static_cast<size_t>(grid_.index(c))] : FarmGrid::unreachable;
}

void FarmerBrain::think(const Sight& s, const engine::TileMap* trees, double now) {
    grid_.update(s, trees);
    grid_.measure_openness(now);
    watch_.update(s, now);
    if (s.kills != kills_) {
        kills_ = s.kills;
        killed_at_ = now;
    }
    map_dangers(s, now);
    trace(s, now);
    if (!sites_.surveyed() || now >= next_survey_) {
        sites_.survey(grid_, s);
        next_survey_ = now + kSurveyGap;
    }
    if (task_.job == Job::cut && s.gold == last_gold_ + 50) tree_gold_ += 50;
    last_gold_ = s.gold;

    if (s.key_offer && !s.has_key) {
        if (tap("BuyFinalKey", now)) {
            log_.key_second = s.play_time;
            note("buys the key");
        }
    }
    if (flee(s, now) || step_aside(s, now) || leave_spots(s, now)) {
        finger_.steer(walker_.steer(grid_, s.farmer, now));
        return;
    }
    work(s, now);
}

// ---- dangers ---------------------------------------------------------------------------------

bool FarmerBrain::flee(const Sight& s, double now) {
    std::vector<const WatchedWolf*> hunters;
    bool coming = false;  // a wolf sent to the farmer's place is on its way, still far
    const float k = fleeing_ ? 1.3f : 1.0f;  // a flight goes on a little past the point where it began
    for (const WatchedWolf& w : watch_.wolves()) {
        const float d = distance(w.pos, s.farmer) / k;
        // A roaming wolf that passes by or stands is no reason to run; one that heads this way is.
        const vec2 toward = (s.farmer - w.pos).normalized();
        const bool heading_here = w.vel.length() > 0.5f && dot(w.vel.normalized(), toward) > 0.5f;
        // A wolf killed in a chase comes back still set on the farmer for a few seconds, without its mark.
        const bool back_from_death = now - killed_at_ > 4.5 && now - killed_at_ < 11.0;
        if ((w.chasing && d < kChaseRange) || (w.after_me && d < kLureRange) || d < kTooNear ||
            (heading_here && (d < kHeadingNear || (back_from_death && d < kPocketAlarm))))
            hunters.push_back(&w);
        else if ((w.after_me && d < kChaseRange) || (d < kPocketAlarm && heading_here)) coming = true;
    }
    // It will come all the way: meet it in the open, where a chase can be run.
    if (hunters.empty() && coming && grid_.openness(FarmGrid::cell_of(s.farmer)) < kOpenGround * k) {
        for (const WatchedWolf& w : watch_.wolves())
            if (w.after_me || distance(w.pos, s.farmer) < kPocketAlarm * k) hunters.push_back(&w);
    }
    if (hunters.empty() && fleeing_ && now - flee_since_ < kMinFlight) return true;
    if (hunters.empty()) {
        if (fleeing_) note("is safe again");
        fleeing_ = false;
        return false;
    }
    if (!fleeing_) {
        fleeing_ = true;
        flee_since_ = now;
        ++log_.flights;
        note(hunters.front()->chasing ? "runs from a chasing wolf" : "runs from a wolf coming its way");
        set_phase(Phase::walk, now);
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
        if (danger_[static_cast<size_t>(grid_.index(c))] >= FarmGrid::unreachable) return FarmGrid::unreachable;
        if (calm_view_[static_cast<size_t>(grid_.index(c))]) cost += 8;
        return cost;
    };
    const std::vector<float> mine = grid_.distances(s.farmer, keep_off);
    const int here = grid_.index(FarmGrid::cell_of(s.farmer));
    // The best cell to run to: one the farmer reaches well before the wolves, far from them, with
    // room around it to run on (a pocket between fences and trees is where a chase ends badly).
    const int cells = grid_.width() * grid_.height();
    std::vector<float> lead(static_cast<size_t>(cells), -1e9f), them(static_cast<size_t>(cells), 1e6f);
    for (int i = 0; i < cells; ++i) {
        for (const auto& d : theirs) them[static_cast<size_t>(i)] = std::min(them[static_cast<size_t>(i)], d[static_cast<size_t>(i)]);
        const float me = mine[static_cast<size_t>(i)];
        if (me < FarmGrid::unreachable) lead[static_cast<size_t>(i)] = std::min(them[static_cast<size_t>(i)], 40.0f) - me;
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
        float score = std::min(lead[static_cast<size_t>(i)], 8.0f) + 0.3f * std::min(them[static_cast<size_t>(i)], 16.0f) +
                      0.03f * static_cast<float>(grid_.openness(grid_.cell_at(i)));
        if (!to_door.empty() && to_door[static_cast<size_t>(i)] < FarmGrid::unreachable &&
            to_door[static_cast<size_t>(here)] < FarmGrid::unreachable)
            score += kDoorPull * std::clamp(to_door[static_cast<size_t>(here)] - to_door[static_cast<size_t>(i)], -12.0f, 12.0f);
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

std::vector<vec2> FarmerBrain::way_over_tower(const Sight& s, const WatchedWolf& hunter, const std::vector<float>& mine,
                                             const std::vector<float>& them, const std::function<float(Cell)>& keep_off,
                                             double now) {
    const vec2* best = nullptr;
    float best_walk = kTowerFlight;
    for (const vec2& t : s.towers) {
        if (now - passed_at_ < 3 && distance(t, passed_tower_) < 0.5f) continue;
        const size_t i = static_cast<size_t>(grid_.index(FarmGrid::cell_of(t)));
        if (!grid_.inside(FarmGrid::cell_of(t)) || !(mine[i] < best_walk) || them[i] - mine[i] < kTowerLead) continue;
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

bool FarmerBrain::drop_tower(const Sight& s, double now) {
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
    if (!choose_action(s, ActionEnum::Tower, now)) return true;
    if (s.level != level) {
        tap("SetBuildingLevel:" + std::to_string(level), now);
        return true;
    }
    if (tap("DoAction", now)) {
        last_drop_ = now;
        ++log_.towers;
        note("drops a bee tower of level " + std::to_string(level) + " in the wolf's way");
    }
    return true;
}

void FarmerBrain::drop_trap(const Sight& s, double now) {
    if (now - last_trap_ < kTrapGap || s.gold < s.trap_price || s.trap_price > kTrapLimit) return;
    bool near = false;
    for (const WatchedWolf& w : watch_.wolves())
        near = near || (w.after_me && distance(w.pos, s.farmer) < kTrapReach);
    if (!near) return;
    if (!choose_action(s, ActionEnum::Trap, now)) return;
    if (tap("DoAction", now)) {
        last_trap_ = now;
        ++log_.traps;
        note("drops a trap");
    }
}

bool FarmerBrain::plan_due(bool& moving, double now) {
    if (!moving) {
        moving = true;
        set_phase(Phase::walk, now);
        next_plan_ = 0;
    }
    if (now < next_plan_ && walker_.walking()) return false;
    next_plan_ = now + kPlanGap;
    return true;
}

bool FarmerBrain::leave_spots(const Sight& s, double now) {
    if (danger_cost(FarmGrid::cell_of(s.farmer)) < FarmGrid::unreachable || now - killed_at_ >= kRevivalCare) {
        leaving_ = false;
        return false;
    }
    if (!plan_due(leaving_, now)) return true;
    // The nearest cell out of reach of a wolf coming back, walking over the ground as it is.
    const std::vector<float> mine = grid_.distances(s.farmer);
    int best = -1;
    for (int i = 0; i < grid_.width() * grid_.height(); ++i)
        if (danger_[static_cast<size_t>(i)] < FarmGrid::unreachable && mine[static_cast<size_t>(i)] < FarmGrid::unreachable &&
            (best < 0 || mine[static_cast<size_t>(i)] < mine[static_cast<size_t>(best)]))
            best = i;
    if (best < 0) return false;
    walker_.go(grid_.path(s.farmer, grid_.cell_at(best)));
    return true;
}

bool FarmerBrain::step_aside(const Sight& s, double now) {
    const bool seen = watch_.seen_by(grid_, s.farmer, kViewMargin) > 0;
    if (!seen) {
        stepping_aside_ = false;
        return false;
    }
    if (!plan_due(stepping_aside_, now)) return true;
    const std::vector<float> mine = grid_.distances(s.farmer, [this](Cell c) { return danger_cost(c); });
    int best = -1;
    float best_cost = 1e9f;
    for (int i = 0; i < grid_.width() * grid_.height(); ++i) {
        const float me = mine[static_cast<size_t>(i)];
        if (!(me < 30)) continue;
        const vec2 p = FarmGrid::centre(grid_.cell_at(i));
        if (watched_[static_cast<size_t>(i)] > 0) continue;
        const float cost = me + std::max(0.0f, 6 - watch_.nearest(p));
        if (cost < best_cost) {
            best_cost = cost;
            best = i;
        }
    }
    if (best < 0) return false;
    walker_.go(grid_.path(s.farmer, grid_.cell_at(best), [this](Cell c) { return danger_cost(c); }));
    return true;
}

// ---- earning ---------------------------------------------------------------------------------

void FarmerBrain::set_phase(Phase p, double now) {
    task_.phase = p;
    task_.since = now;
    if (p == Phase::walk) replanned_ = -10;
}

int FarmerBrain::house_to_buy(const Sight& s) const {
    const double left = s.max_play_time - s.play_time - kDoorSpare;
    if (left <= 0) return 0;
    bool open_spot = false;
    for (const vec2 spot : s.spots) open_spot = open_spot || !guarded(s, spot);
    const int next_tower = std::min(s.tower_price[0], s.tower_price[1]);
    double rate = std::max(1.0, static_cast<double>(tree_gold_) / std::max(30, s.play_time));
    if (s.play_time < 30) rate = kTreeRate;
    for (const SeenHouse& h : s.houses)
        if (!h.dying) rate += kReward[static_cast<size_t>(h.level - 1)] / 10.0;
    const double need = std::max(0, kKeyPrice - s.gold);
    const double without = need / rate;  // seconds to the key without buying
    int best = 0;
    double best_time = without - 3;
    for (int level = 1; level <= 4; ++level) {
        const int price = s.house_price[static_cast<size_t>(level - 1)];
        if (s.house_count[static_cast<size_t>(level - 1)] >= 10 || price > s.gold) continue;
        // Towers pay better (a kill is worth more than a house makes in a stage): gold for the
        // next one is kept while a place of the wolves has none.
        if (open_spot && s.gold - price < next_tower) continue;
        const double gain = kReward[static_cast<size_t>(level - 1)] / 10.0;
        // A crying house calls the first wolf, which mostly kills it: it lives until its first cry,
        // its crying interval being drawn from 30 to 199 seconds and counted from the stage start.
        double life = left;
        if (level > 1) {
            double sum = 0;
            for (int ct = 30; ct <= 199; ++ct) {
                const int first = (s.play_time / ct + 1) * ct;
                sum += std::min(left, static_cast<double>(first - s.play_time) + 10);
            }
            life = sum / 170;
        }
        const double with = (need + price) / (rate + gain * std::min(1.0, life / std::max(1.0, without)));
        if (with < best_time) {
            best_time = with;
            best = level;
        }
    }
    return best;
}

void FarmerBrain::work(const Sight& s, double now) {
    const bool busy = task_.job != Job::none && (task_.phase == Phase::act || task_.phase == Phase::wait ||
                                                 task_.phase == Phase::push);
    if (task_.job == Job::none || (!busy && now - task_.since > 4) || (s.has_key && task_.job != Job::door))
        choose_task(s, now);
    if (task_.job == Job::none) {
        finger_.let_go();
        return;
    }
    carry_out(s, now);
}

void FarmerBrain::choose_task(const Sight& s, double now) {
    const std::vector<float> dist = grid_.distances(s.farmer, [this](Cell c) { return danger_cost(c); });
    const Job before = task_.job;
    const Cell target = task_.target;
    task_ = {};
    bool planned = false;
    if (s.has_key) planned = plan_door(s, dist);
    if (!planned && !s.has_key)
        if (const int level = tower_to_buy(s); level > 0) planned = plan_tower(s, dist, level);
    if (!planned && !s.has_key)
        if (const int level = house_to_buy(s); level > 0) planned = plan_house(s, dist, level);
    if (!planned && !s.has_key) planned = plan_tree(s, dist);
    if (!planned) {
        task_ = {};
        return;
    }
    // Keep walking without a stop when the plan did not change.
    if (task_.job != before || !(task_.target == target)) set_phase(Phase::walk, now);
    else task_.since = now;
}

bool FarmerBrain::safe_to_work(Cell c) const {
    if (grid_.openness(c) >= kOpenGround) return true;
    // A pocket is a place to work in only while no wolf is about.
    return watch_.nearest(FarmGrid::centre(c)) > kPocketAlarm + 4 && !watch_.hunted();
}

bool FarmerBrain::near_house(const Sight& s, Cell c, float range) {
    for (const SeenHouse& h : s.houses)
        if (distance(h.pos, FarmGrid::centre(c)) < range) return true;
    return false;
}

bool FarmerBrain::guarded(const Sight& s, vec2 spot) {
    for (const vec2 t : s.towers)
        if (distance(t, spot) < 1.5f) return true;
    return false;
}

int FarmerBrain::built(const Sight& s, const Task& t) {
    if (t.action == ActionEnum::Tower) return static_cast<int>(s.towers.size());
    return s.house_count[static_cast<size_t>(t.level - 1)];
}

bool FarmerBrain::near_crier(const Sight& s, Cell c, float range) {
    for (const SeenHouse& h : s.houses)
        if (h.level > 1 && distance(h.pos, FarmGrid::centre(c)) < range) return true;
    return false;
}

bool FarmerBrain::plan_door(const Sight& s, const std::vector<float>& dist) {
    const Cell door = FarmGrid::cell_of(s.goal);
    float best = FarmGrid::unreachable;
    for (Cell side : kSides) {
        const Cell n = Add(door, side);
        if (grid_.blocked(n) || !(dist[static_cast<size_t>(grid_.index(n))] < best)) continue;
        best = dist[static_cast<size_t>(grid_.index(n))];
        task_.job = Job::door;
        task_.target = door;
        task_.approach = task_.stand = FarmGrid::centre(n);
        task_.push = (s.goal - FarmGrid::centre(n)).normalized();
    }
    return task_.job == Job::door;
}

bool FarmerBrain::plan_house(const Sight& s, const std::vector<float>& dist, int level) {
    const Cell door = FarmGrid::cell_of(s.goal);
    float best = FarmGrid::unreachable;
    for (int i = 0; i < grid_.width() * grid_.height(); ++i) {
        const Cell c = grid_.cell_at(i);
        if (grid_.blocked(c) || std::abs(c.x - door.x) + std::abs(c.y - door.y) <= 2) continue;
        const float exposure = sites_.exposure(grid_, c);
        if (exposure > kSafeExposure) continue;
        // A crying house calls a wolf, which then sees the houses near it: those stand apart.
        if (level > 1 && near_house(s, c, kApart)) continue;
        if (level == 1 && near_crier(s, c, kApart)) continue;
        plan_site(s, dist, c, ActionEnum::House, level, exposure * 60, best);
    }
    return task_.job == Job::build;
}

int FarmerBrain::tower_to_buy(const Sight& s) const {
    // The key comes first; and a tower put up just before the walk to the door earns nothing.
    if (s.gold >= kKeyPrice || s.max_play_time - s.play_time < kDoorSpare) return 0;
    // Once the next kill alone brings the key, gold is saved; a few towers do the killing.
    if (s.gold + (s.kills + 1) * kKillPay >= kKeyPrice || static_cast<int>(s.towers.size()) >= kTowerLimit) return 0;
    // A first-level tower until its rising price reaches that of the second level, which stings
    // twice as hard; the third level only when gold is plenty.
    const int l1 = s.tower_price[0], l2 = s.tower_price[1], l3 = s.tower_price[2];
    if (l1 < l2 && s.gold >= l1) return 1;
    if (s.gold >= l3 + l2) return 3;
    if (s.gold >= l2) return 2;
    return 0;
}

bool FarmerBrain::plan_tower(const Sight& s, const std::vector<float>& dist, int level) {
    const Cell door = FarmGrid::cell_of(s.goal);
    float best = FarmGrid::unreachable;
    for (const vec2 spot : s.spots) {
        const Cell c = FarmGrid::cell_of(spot);
        if (c == door || grid_.blocked(c) || guarded(s, spot)) continue;
        plan_site(s, dist, c, ActionEnum::Tower, level, 0, best);
    }
    return task_.job == Job::build;
}

// Lines the farmer up beside a site: standing left of it facing up-right, or right of it facing
// up-left, so that the placement point in front of him falls on the site (a tower stands a little
// higher than a house, so he stands a little lower for one).
bool FarmerBrain::plan_site(const Sight& s, const std::vector<float>& dist, Cell c, ActionEnum action, int level,
                            float score_base, float& best) {
    (void)s;
    bool planned = false;
    for (int facing : {1, 0}) {
        const Cell side = Add(c, facing == 1 ? Cell{-1, 0, 0} : Cell{1, 0, 0});
        if (grid_.blocked(side)) continue;
        const float walk = dist[static_cast<size_t>(grid_.index(side))];
        if (!(walk < FarmGrid::unreachable) || !safe_to_work(side)) continue;
        const float score = score_base + walk * 0.5f +
                            0.1f * static_cast<float>(std::max(0, kOpenGround - grid_.openness(side)));
        if (score >= best) continue;
        best = score;
        planned = true;
        task_.job = Job::build;
        task_.action = action;
        task_.target = c;
        task_.level = level;
        task_.facing = facing;
        const float sign = facing == 1 ? 1.0f : -1.0f;
        const float lift = action == ActionEnum::Tower ? 0.1f : 0.3f;
        task_.stand = {static_cast<float>(c.x) + (facing == 1 ? 0.0f : 1.0f), static_cast<float>(c.y) + lift};
        task_.push = vec2{sign, 0.13f}.normalized();
        task_.approach = task_.stand - task_.push * 0.45f;
    }
    return planned;
}

bool FarmerBrain::plan_tree(const Sight& s, const std::vector<float>& dist) {
    float best = FarmGrid::unreachable;
    for (int i = 0; i < grid_.width() * grid_.height(); ++i) {
        const Cell t = grid_.cell_at(i);
        if (!grid_.tree(t)) continue;
        for (Cell side : kSides) {
            const Cell n = Add(t, side);
            if (grid_.blocked(n)) continue;
            const float walk = dist[static_cast<size_t>(grid_.index(n))];
            if (!(walk < best)) continue;
            const vec2 p = FarmGrid::centre(n);
            if (!safe_to_work(n)) continue;
            const float score = walk + std::max(0.0f, 7 - watch_.nearest(p)) * 3 +
                                0.1f * static_cast<float>(std::max(0, kOpenGround - grid_.openness(n)));
            if (score >= best) continue;
            best = score;
            task_.job = Job::cut;
            task_.target = t;
            task_.approach = task_.stand = p;
            task_.push = (FarmGrid::centre(t) - p).normalized();
        }
    }
    (void)s;
    return task_.job == Job::cut;
}

void FarmerBrain::walk_to(const Sight& s, vec2 point, double now) {
    if (!walker_.walking() || now - replanned_ > 1.0 || walker_.stuck() ||
        distance(walker_.destination(), point) > 0.01f) {
        std::vector<vec2> way = grid_.path(s.farmer, FarmGrid::cell_of(point), [this](Cell c) { return danger_cost(c); });
        way.push_back(point);
        walker_.go(std::move(way));
        replanned_ = now;
    }
    finger_.steer(walker_.steer(grid_, s.farmer, now));
}

void FarmerBrain::carry_out(const Sight& s, double now) {
    Task& t = task_;
    const double in_phase = now - t.since;
    switch (t.phase) {
    case Phase::walk:
        if (distance(s.farmer, t.approach) < Walker::reach) {
            walker_.stop();
            set_phase(t.job == Job::build ? Phase::approach : Phase::push, now);
            return;
        }
        walk_to(s, t.approach, now);
        return;
    case Phase::approach: {
        // The last step toward the site sets the farmer's facing.
        const bool there = t.facing == 1 ? s.farmer.x >= t.stand.x - 0.03f : s.farmer.x <= t.stand.x + 0.03f;
        if (there) {
            finger_.let_go();
            set_phase(Phase::act, now);
            return;
        }
        if (in_phase > 1.0) return set_phase(Phase::walk, now);
        finger_.steer(t.push);
        return;
    }
    case Phase::push:
        finger_.steer(t.push);
        if (t.job == Job::cut && !grid_.tree(t.target)) return choose_task(s, now);
        if (t.job == Job::cut && s.touching_tree) set_phase(Phase::act, now);
        // At the door the entry bar runs while the farmer leans on it.
        else if (t.job == Job::door ? in_phase > 4 && !s.bar_shown : in_phase > 1.5) set_phase(Phase::walk, now);
        return;
    case Phase::act:
        if (t.job == Job::build) {
            finger_.let_go();
            if (s.facing != t.facing) return set_phase(Phase::walk, now);
            if (!choose_action(s, t.action, now)) return;
            if (s.level != t.level) {
                tap("SetBuildingLevel:" + std::to_string(t.level), now);
                return;
            }
            t.count = built(s, t);
            if (tap("DoAction", now)) set_phase(Phase::wait, now);
            return;
        }
        finger_.steer(t.push);
        if (t.job == Job::cut) {
            if (!s.touching_tree) return set_phase(Phase::push, now);
            if (!choose_action(s, ActionEnum::Break, now)) return;
            if (tap("DoAction", now)) set_phase(Phase::wait, now);
            return;
        }
        set_phase(Phase::wait, now);  // the door: pressing against it is all
        return;
    case Phase::wait:
        if (t.job == Job::build) {
            if (built(s, t) > t.count) {
                if (t.action == ActionEnum::Tower) {
                    ++log_.towers;
                    note("builds a bee tower of level " + std::to_string(t.level));
                } else {
                    ++log_.houses;
                    static const char* names[] = {"chick", "chicken", "duck", "rabbit"};
                    note(std::string("builds a ") + names[t.level - 1] + " house");
                }
                t = {};
            } else if (in_phase > 0.5) {
                t = {};
            }
            return;
        }
        finger_.steer(t.push);
        if (t.job == Job::cut) {
            if (!grid_.tree(t.target) || (in_phase > 0.3 && !s.bar_shown)) {
                if (!grid_.tree(t.target)) {
                    ++log_.cuts;
                    note("cuts a tree");
                }
                t = {};
            } else if (in_phase > 3.5) {
                t = {};
            }
            return;
        }
        if (in_phase > 3 && !s.bar_shown) set_phase(Phase::walk, now);
        return;
    }
}

}  // namespace app
