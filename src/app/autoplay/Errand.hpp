#pragma once
#include "app/autoplay/FarmGrid.hpp"
#include "common/Enums.hpp"
#include "engine/math.hpp"

namespace app {

class Dangers;
class Hands;
class Walker;
struct Sight;

// One piece of earning the farmer is at: a house or a tower to build, a tree to cut, or the door.
struct Task {
    enum class Job { none, build, cut, door };
    enum class Phase { walk, approach, push, act, wait };
    Job job = Job::none;
    FarmGrid::Cell target;                 // the house site, the tree, or the door
    engine::vec2 approach;                 // where the farmer lines up
    engine::vec2 stand;                    // where he stands to act
    engine::vec2 push;                     // the direction he presses or walks in at the end
    ActionEnum action = ActionEnum::None;  // what a build job builds: a house or a tower
    int level = 1;
    int facing = 0;
    Phase phase = Phase::walk;
    double since = 0;  // when the phase began
    int count = 0;     // houses of the level before building
    bool acted = false;
};

// Carries out the task in hand, phase by phase: the walk there, the last steps that set the
// farmer's facing, the press against a tree or the door, the taps, and the wait for the result.
class Errand {
public:
    Errand(const FarmGrid& grid, const Dangers& dangers, Walker& walker, Hands& hands)
        : grid_(grid), dangers_(dangers), walker_(walker), hands_(hands) {}

    const Task& task() const { return task_; }
    void drop() { task_ = {}; }
    // Takes a new plan (none when `planned` is false); the same job on the same target goes on
    // walking without a stop.
    void take(const Task& next, bool planned, double now);
    // Starts the task over from its walk: a flight or a step aside broke it off.
    void restart(double now) { set_phase(Task::Phase::walk, now); }
    // One step of the task; true when it cannot go on (its tree is gone) and wants a new plan.
    bool carry_out(const Sight& s, double now);

private:
    void set_phase(Task::Phase p, double now);
    void walk_to(const Sight& s, engine::vec2 point, double now);
    // What a build job counts to see that it worked: the houses of its level, or the towers.
    static int built(const Sight& s, const Task& t);

    const FarmGrid& grid_;
    const Dangers& dangers_;
    Walker& walker_;
    Hands& hands_;
    Task task_;
    double replanned_ = -10;
};

}  // namespace app
