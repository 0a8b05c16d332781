/*
 * Carries one task through its phases, at most one phase change per call of carry_out. A build
 * goes walk, approach, act, wait; a cut goes walk, push, act, wait. Timeouts either send the task
 * back to walking or empty it. Success is read from what the next looks show, such as a higher
 * building count or a missing tree, and not from the tap itself.
 */
#include "app/autoplay/Errand.hpp"

#include <string>
#include <vector>

#include "app/autoplay/Dangers.hpp"
#include "app/autoplay/Finger.hpp"
#include "app/autoplay/Hands.hpp"
#include "app/autoplay/Perception.hpp"
#include "app/autoplay/Walker.hpp"

namespace app {
namespace {

using Cell = FarmGrid::Cell;
using engine::vec2;

}  // namespace

// Without a plan the task is emptied. The same job on the same target keeps the current route and
// only restarts the phase clock; a different one starts walking on a new route.
void Errand::take(const Task& next, bool planned, double now) {
    const Task::Job before = task_.job;
    const Cell target = task_.target;
    task_ = planned ? next : Task{};
    if (!planned) return;
    // Keep walking without a stop when the plan did not change.
    if (task_.job != before || !(task_.target == target)) set_phase(Task::Phase::walk, now);
    else task_.since = now;
}

void Errand::set_phase(Task::Phase p, double now) {
    task_.phase = p;
    task_.since = now;
    // A time this far back makes the route older than a second, so the next walk_to plans again.
    if (p == Task::Phase::walk) replanned_ = -10;
}

// Towers are counted whatever their level, houses by level from 1: level 3 reads index 2.
int Errand::built(const Sight& s, const Task& t) {
    if (t.action == ActionEnum::Tower) return static_cast<int>(s.towers.size());
    return s.house_count[static_cast<size_t>(t.level - 1)];
}

void Errand::walk_to(const Sight& s, vec2 point, double now) {
    // The route is renewed every second as well, because the dangers it was priced with change
    // while the farmer walks.
    if (!walker_.walking() || now - replanned_ > 1.0 || walker_.stuck() ||
        distance(walker_.destination(), point) > 0.01f) {
        std::vector<vec2> way =
            grid_.path(s.farmer, FarmGrid::cell_of(point), [this](Cell c) { return dangers_.cost(c); });
        // The grid works in cells, so the exact point is added as the last leg.
        way.push_back(point);
        walker_.go(std::move(way));
        replanned_ = now;
    }
    hands_.finger().steer(walker_.steer(grid_, s.farmer, now));
}

// Returns true only when the tree to cut is gone before the cutting began; other endings empty the
// task and return false.
bool Errand::carry_out(const Sight& s, double now) {
    Task& t = task_;
    const double in_phase = now - t.since;
    switch (t.phase) {
        case Task::Phase::walk:
            if (distance(s.farmer, t.approach) < Walker::reach) {
                walker_.stop();
                set_phase(t.job == Task::Job::build ? Task::Phase::approach : Task::Phase::push, now);
                return false;
            }
            walk_to(s, t.approach, now);
            return false;
        case Task::Phase::approach: {
            // The last step toward the site sets the farmer's facing.
            const bool there = t.facing == 1 ? s.farmer.x >= t.stand.x - 0.03f : s.farmer.x <= t.stand.x + 0.03f;
            // Facing 1 is toward larger x: with a stand at 5.0 the farmer has arrived from 4.97
            // on.
            if (there) {
                hands_.finger().let_go();
                set_phase(Task::Phase::act, now);
                return false;
            }
            if (in_phase > 1.0) {
                set_phase(Task::Phase::walk, now);
                return false;
            }
            hands_.finger().steer(t.push);
            return false;
        }
        case Task::Phase::push:
            hands_.finger().steer(t.push);
            if (t.job == Task::Job::cut && !grid_.tree(t.target)) return true;
            // A cut that meets no tree within 1.5 seconds walks up again. The door gets 4 seconds,
            // and longer while its bar shows.
            if (t.job == Task::Job::cut && s.touching_tree) set_phase(Task::Phase::act, now);
            // At the door the entry bar runs while the farmer leans on it.
            else if (t.job == Task::Job::door ? in_phase > 4 && !s.bar_shown : in_phase > 1.5)
                set_phase(Task::Phase::walk, now);
            return false;
        case Task::Phase::act:
            if (t.job == Task::Job::build) {
                hands_.finger().let_go();
                // Only the approach sets the facing, so a wrong one means walking up again.
                if (s.facing != t.facing) {
                    set_phase(Task::Phase::walk, now);
                    return false;
                }
                // Action, level and the final tap are settled over several calls, each going on
                // once the look shows the previous choice.
                if (!hands_.choose_action(s, t.action, now)) return false;
                if (s.level != t.level) {
                    hands_.tap("SetBuildingLevel:" + std::to_string(t.level), now);
                    return false;
                }
                // Taken just before the tap: with 2 towers standing, the wait succeeds when it
                // sees 3.
                t.count = built(s, t);
                if (hands_.tap("DoAction", now)) set_phase(Task::Phase::wait, now);
                return false;
            }
            hands_.finger().steer(t.push);
            if (t.job == Task::Job::cut) {
                // Contact can be lost while the action is being chosen, and pushing restores it.
                if (!s.touching_tree) {
                    set_phase(Task::Phase::push, now);
                    return false;
                }
                if (!hands_.choose_action(s, ActionEnum::Break, now)) return false;
                if (hands_.tap("DoAction", now)) set_phase(Task::Phase::wait, now);
                return false;
            }
            set_phase(Task::Phase::wait, now);  // the door: pressing against it is all
            return false;
        case Task::Phase::wait:
            if (t.job == Task::Job::build) {
                if (built(s, t) > t.count) {
                    if (t.action == ActionEnum::Tower) {
                        ++hands_.log().towers;
                        hands_.note("builds a bee tower of level " + std::to_string(t.level));
                    } else {
                        ++hands_.log().houses;
                        static const char* names[] = {"chick", "chicken", "duck", "rabbit"};
                        hands_.note(std::string("builds a ") + names[t.level - 1] + " house");
                    }
                    // `t` refers to task_, so this ends the errand; the log lines above must read
                    // the level first.
                    t = {};
                } else if (in_phase > 0.5) {
                    t = {};
                }
                return false;
            }
            hands_.finger().steer(t.push);
            if (t.job == Task::Job::cut) {
                // The bar gets 0.3 seconds to appear; after that, its absence ends the cut. Only a
                // tree that is really gone is counted.
                if (!grid_.tree(t.target) || (in_phase > 0.3 && !s.bar_shown)) {
                    if (!grid_.tree(t.target)) {
                        ++hands_.log().cuts;
                        hands_.note("cuts a tree");
                    }
                    // Ends the cut whether or not the tree fell; 3.5 seconds is the limit even if
                    // the bar still shows.
                    t = {};
                } else if (in_phase > 3.5) {
                    t = {};
                }
                return false;
            }
            if (in_phase > 3 && !s.bar_shown) set_phase(Task::Phase::walk, now);
            return false;
    }
    return false;
}

}  // namespace app
