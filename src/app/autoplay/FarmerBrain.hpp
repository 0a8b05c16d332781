#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/autoplay/FarmGrid.hpp"
#include "app/autoplay/HouseSites.hpp"
#include "app/autoplay/Walker.hpp"
#include "app/autoplay/WolfWatch.hpp"
#include "common/Enums.hpp"
#include "engine/math.hpp"

namespace engine {
class Events;
class TileMap;
}  // namespace engine

namespace app {

class Finger;
struct Sight;

// What the bot did in a stage, for the record and the reports.
struct StageLog {
    int houses = 0, towers = 0, cuts = 0, traps = 0, flights = 0;
    int key_second = -1;  // the stage second at which the key was bought
};

// The farmer's mind in a stage: it keeps away from the wolves (running from a chase, dropping a trap
// behind it, stepping out of a wolf's view), and otherwise earns: it puts bee towers on the places
// the wolves wander to (a wolf that stops on a tower is stung to death, and kills pay well), cuts
// trees, builds houses where the wolves do not come, buys the key at 10000 gold and walks to the door. Everything it does goes
// through the finger: taps on the action bar and the key seller, and the joystick.
class FarmerBrain {
public:
    FarmerBrain(Finger& finger, engine::Events& events) : finger_(finger), events_(events) {}

    void begin(const Sight& sight, const engine::TileMap& fences);
    // One look, one decision; `now` is the real time of the run.
    void think(const Sight& sight, const engine::TileMap* trees, double now);
    const StageLog& log() const { return log_; }

private:
    enum class Job { none, build, cut, door };
    enum class Phase { walk, approach, push, act, wait };
    struct Task {
        Job job = Job::none;
        FarmGrid::Cell target;  // the house site, the tree, or the door
        engine::vec2 approach;  // where the farmer lines up
        engine::vec2 stand;     // where he stands to act
        engine::vec2 push;      // the direction he presses or walks in at the end
        ActionEnum action = ActionEnum::None;  // what a build job builds: a house or a tower
        int level = 1;
        int facing = 0;
        Phase phase = Phase::walk;
        double since = 0;       // when the phase began
        int count = 0;          // houses of the level before building
        bool acted = false;
    };

    // Dangers first.
    bool flee(const Sight& s, double now);
    bool step_aside(const Sight& s, double now);
    // Leaves the places a killed wolf may come back on, while it may.
    bool leave_spots(const Sight& s, double now);
    // Begins an evasive move kept in `moving` (the work waits) and paces its plans: true when a new
    // plan is due.
    bool plan_due(bool& moving, double now);
    void drop_trap(const Sight& s, double now);
    // Puts a tower down on the run when gold allows; true while it is busy with the buttons.
    bool drop_tower(const Sight& s, double now);
    // The way over the nearest tower the farmer reaches well before the hunters, and on past it;
    // empty when there is none.
    std::vector<engine::vec2> way_over_tower(const Sight& s, const WatchedWolf& hunter, const std::vector<float>& mine,
                                             const std::vector<float>& them,
                                             const std::function<float(FarmGrid::Cell)>& keep_off, double now);
    // Earning.
    void work(const Sight& s, double now);
    void choose_task(const Sight& s, double now);
    bool plan_door(const Sight& s, const std::vector<float>& dist);
    bool plan_house(const Sight& s, const std::vector<float>& dist, int level);
    bool plan_tower(const Sight& s, const std::vector<float>& dist, int level);
    bool plan_site(const Sight& s, const std::vector<float>& dist, FarmGrid::Cell site, ActionEnum action, int level,
                   float score_base, float& best);
    int tower_to_buy(const Sight& s) const;
    bool plan_tree(const Sight& s, const std::vector<float>& dist);
    int house_to_buy(const Sight& s) const;
    bool safe_to_work(FarmGrid::Cell c) const;
    static bool near_house(const Sight& s, FarmGrid::Cell c, float range);
    static bool near_crier(const Sight& s, FarmGrid::Cell c, float range);
    // What a build job counts to see that it worked: the houses of its level, or the towers.
    static int built(const Sight& s, const Task& t);
    // True when a tower stands on this place of the wolves.
    static bool guarded(const Sight& s, engine::vec2 spot);
    void carry_out(const Sight& s, double now);
    void set_phase(Phase p, double now);
    void walk_to(const Sight& s, engine::vec2 point, double now);
    // Taps a button when the finger is free; false when it had to wait.
    bool tap(const std::string& name, double now);
    bool choose_action(const Sight& s, ActionEnum a, double now);
    // Tells the run's events what the farmer does (the demo's account reads them).
    void note(const std::string& what);
    void trace(const Sight& s, double now);
    // What the wolves threaten this look, cell by cell: a walking cost, how many wolves look at the
    // cell (with a wide margin), and whether a wolf that is not after the farmer looks at it.
    void map_dangers(const Sight& s, double now);
    float danger_cost(FarmGrid::Cell c) const;

    Finger& finger_;
    engine::Events& events_;
    FarmGrid grid_;
    HouseSites sites_;
    WolfWatch watch_;
    Walker walker_;
    Task task_;
    StageLog log_;
    double next_tap_ = 0;
    double next_trace_ = 0;
    double next_plan_ = 0;
    double next_survey_ = 0;
    double last_trap_ = -10;
    double last_drop_ = -10;
    double replanned_ = -10;
    bool fleeing_ = false;
    int flee_target_ = -1;
    double flee_since_ = 0;
    bool stepping_aside_ = false;
    bool leaving_ = false;
    std::optional<engine::vec2> over_tower_;  // the tower a flight runs over
    engine::vec2 passed_tower_;
    double passed_at_ = -10;
    int kills_ = 0;
    double killed_at_ = -100;  // a killed wolf comes back on one of the wolves' places soon after
    float tree_gold_ = 0;
    int last_gold_ = 0;
    std::vector<float> danger_;
    std::vector<uint8_t> watched_, calm_view_;
};

}  // namespace app
