#pragma once
#include <vector>

#include "app/autoplay/Errand.hpp"
#include "app/autoplay/FarmGrid.hpp"
#include "common/Enums.hpp"

namespace app {

class Dangers;
class HouseSites;
class WolfWatch;
struct Sight;

// Chooses what the farmer earns with next: a bee tower on a place the wolves wander to (a wolf that
// stops on a tower is stung to death, and kills pay well), a house where the wolves do not come, a
// tree to cut, and with the key the door. It reckons the trees' income from the gold they brought.
class Planner {
public:
    Planner(const FarmGrid& grid, const HouseSites& sites, const WolfWatch& watch, const Dangers& dangers)
        : grid_(grid), sites_(sites), watch_(watch), dangers_(dangers) {}

    void reset(int gold);
    // Counts the gold a cut brought, while the farmer is cutting.
    void count_income(const Sight& s, bool cutting);
    // Plans anew and hands the plan (or none) to the errand.
    void choose(const Sight& s, double now, Errand& errand);

private:
    bool plan_door(const Sight& s, const std::vector<float>& dist);
    bool plan_house(const Sight& s, const std::vector<float>& dist, int level);
    bool plan_tower(const Sight& s, const std::vector<float>& dist, int level);
    bool plan_site(const Sight& s, const std::vector<float>& dist, FarmGrid::Cell site, ActionEnum action, int level,
                   float score_base, float& best);
    int tower_to_buy(const Sight& s) const;
    bool plan_tree(const Sight& s, const std::vector<float>& dist);
    // What standing at p to cut a tree costs, in units of walking, for being far from every tower.
    static float away_from_towers(const Sight& s, engine::vec2 p);
    int house_to_buy(const Sight& s) const;
    bool safe_to_work(FarmGrid::Cell c) const;
    static bool near_house(const Sight& s, FarmGrid::Cell c, float range);
    static bool near_crier(const Sight& s, FarmGrid::Cell c, float range);

    const FarmGrid& grid_;
    const HouseSites& sites_;
    const WolfWatch& watch_;
    const Dangers& dangers_;
    Task plan_;  // the plan being made
    float tree_gold_ = 0;
    int last_gold_ = 0;
};

}  // namespace app
