#include "app/autoplay/Planner.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "app/autoplay/Dangers.hpp"
#include "app/autoplay/HouseSites.hpp"
#include "app/autoplay/Perception.hpp"
#include "app/autoplay/Tuning.hpp"
#include "app/autoplay/WolfWatch.hpp"

namespace app {
namespace {

using Cell = FarmGrid::Cell;
using engine::vec2;

constexpr int kKeyPrice = 10000;
constexpr std::array<int, 4> kReward{50, 95, 200, 520};  // a full house tax by level, as the HUD pays
constexpr float kApart = 9;                              // units between a crying house and any other
constexpr float kSafeExposure = 0.6f;                    // house sites above this are not used
constexpr float kTreeRate = 8;                           // gold a second the trees are reckoned to bring at first
constexpr int kDoorSpare = 45;                           // seconds kept for the walk to the door
constexpr int kKillPay = 1000;                           // the n-th kill of a stage pays n times this
constexpr int kTowerLimit = 7;                           // towers enough to cover the places the wolves go to most
constexpr float kTreeCover = 6;   // units from a tower within which a tree is as good as beside it
constexpr float kTreeStray = 10;  // units of walking each unit further from the towers costs
constexpr float kStrayFar = 30;   // units beyond which all trees are as far from the towers

const Cell kSides[4] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

Cell Add(Cell a, Cell b) { return {a.x + b.x, a.y + b.y, 0}; }

}  // namespace

void Planner::reset(int gold) {
    tree_gold_ = 0;
    last_gold_ = gold;
}

void Planner::count_income(const Sight& s, bool cutting) {
    if (cutting && s.gold == last_gold_ + 50) tree_gold_ += 50;
    last_gold_ = s.gold;
}

void Planner::choose(const Sight& s, double now, Errand& errand) {
    const std::vector<float> dist = grid_.distances(s.farmer, [this](Cell c) { return dangers_.cost(c); });
    plan_ = {};
    bool planned = false;
    if (s.has_key) planned = plan_door(s, dist);
    if (!planned && !s.has_key)
        if (const int level = tower_to_buy(s); level > 0) planned = plan_tower(s, dist, level);
    if (!planned && !s.has_key)
        if (const int level = house_to_buy(s); level > 0) planned = plan_house(s, dist, level);
    if (!planned && !s.has_key) planned = plan_tree(s, dist);
    errand.take(plan_, planned, now);
}

int Planner::house_to_buy(const Sight& s) const {
    const double left = s.max_play_time - s.play_time - kDoorSpare;
    if (left <= 0) return 0;
    bool open_spot = false;
    for (const vec2 spot : s.spots) open_spot = open_spot || !Dangers::guarded(s, spot);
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

bool Planner::safe_to_work(Cell c) const {
    if (grid_.openness(c) >= kOpenGround) return true;
    // A pocket is a place to work in only while no wolf is about.
    return watch_.nearest(FarmGrid::centre(c)) > kPocketAlarm + 4 && !watch_.hunted();
}

bool Planner::near_house(const Sight& s, Cell c, float range) {
    for (const SeenHouse& h : s.houses)
        if (distance(h.pos, FarmGrid::centre(c)) < range) return true;
    return false;
}

bool Planner::near_crier(const Sight& s, Cell c, float range) {
    for (const SeenHouse& h : s.houses)
        if (h.level > 1 && distance(h.pos, FarmGrid::centre(c)) < range) return true;
    return false;
}

bool Planner::plan_door(const Sight& s, const std::vector<float>& dist) {
    const Cell door = FarmGrid::cell_of(s.goal);
    float best = FarmGrid::unreachable;
    for (Cell side : kSides) {
        const Cell n = Add(door, side);
        if (grid_.blocked(n) || !(dist[static_cast<size_t>(grid_.index(n))] < best)) continue;
        best = dist[static_cast<size_t>(grid_.index(n))];
        plan_.job = Task::Job::door;
        plan_.target = door;
        plan_.approach = plan_.stand = FarmGrid::centre(n);
        plan_.push = (s.goal - FarmGrid::centre(n)).normalized();
    }
    return plan_.job == Task::Job::door;
}

bool Planner::plan_house(const Sight& s, const std::vector<float>& dist, int level) {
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
    return plan_.job == Task::Job::build;
}

int Planner::tower_to_buy(const Sight& s) const {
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

bool Planner::plan_tower(const Sight& s, const std::vector<float>& dist, int level) {
    const Cell door = FarmGrid::cell_of(s.goal);
    float best = FarmGrid::unreachable;
    for (const vec2 spot : s.spots) {
        const Cell c = FarmGrid::cell_of(spot);
        if (c == door || grid_.blocked(c) || Dangers::guarded(s, spot)) continue;
        plan_site(s, dist, c, ActionEnum::Tower, level, 0, best);
    }
    return plan_.job == Task::Job::build;
}

// Lines the farmer up beside a site: standing left of it facing up-right, or right of it facing
// up-left, so that the placement point in front of him falls on the site (a tower stands a little
// higher than a house, so he stands a little lower for one).
bool Planner::plan_site(const Sight& s, const std::vector<float>& dist, Cell c, ActionEnum action, int level,
                        float score_base, float& best) {
    (void)s;
    bool planned = false;
    for (int facing : {1, 0}) {
        const Cell side = Add(c, facing == 1 ? Cell{-1, 0, 0} : Cell{1, 0, 0});
        if (grid_.blocked(side)) continue;
        const float walk = dist[static_cast<size_t>(grid_.index(side))];
        if (!(walk < FarmGrid::unreachable) || !safe_to_work(side)) continue;
        const float score =
            score_base + walk * 0.5f + 0.1f * static_cast<float>(std::max(0, kOpenGround - grid_.openness(side)));
        if (score >= best) continue;
        best = score;
        planned = true;
        plan_.job = Task::Job::build;
        plan_.action = action;
        plan_.target = c;
        plan_.level = level;
        plan_.facing = facing;
        const float sign = facing == 1 ? 1.0f : -1.0f;
        const float lift = action == ActionEnum::Tower ? 0.1f : 0.3f;
        plan_.stand = {static_cast<float>(c.x) + (facing == 1 ? 0.0f : 1.0f), static_cast<float>(c.y) + lift};
        plan_.push = vec2{sign, 0.13f}.normalized();
        plan_.approach = plan_.stand - plan_.push * 0.45f;
    }
    return planned;
}

float Planner::away_from_towers(const Sight& s, vec2 p) {
    if (s.towers.empty()) return 0;
    // One cut in ten sends the wolf after the farmer: near a tower he leads it onto the stings
    // (and earns the kill) instead of running from it across the farm into a corner.
    float gap = kStrayFar;
    for (const vec2 t : s.towers) gap = std::min(gap, distance(t, p));
    return kTreeStray * std::max(0.0f, gap - kTreeCover);
}

bool Planner::plan_tree(const Sight& s, const std::vector<float>& dist) {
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
                                0.1f * static_cast<float>(std::max(0, kOpenGround - grid_.openness(n))) +
                                away_from_towers(s, p);
            if (score >= best) continue;
            best = score;
            plan_.job = Task::Job::cut;
            plan_.target = t;
            plan_.approach = plan_.stand = p;
            plan_.push = (FarmGrid::centre(t) - p).normalized();
        }
    }
    return plan_.job == Task::Job::cut;
}

}  // namespace app
