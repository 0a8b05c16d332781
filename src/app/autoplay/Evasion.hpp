#pragma once
#include <functional>
#include <optional>
#include <vector>

#include "app/autoplay/FarmGrid.hpp"
#include "engine/math.hpp"

namespace app {

class Dangers;
class Errand;
class Hands;
class Walker;
class WolfWatch;
struct Sight;
struct WatchedWolf;

// The farmer keeping away from the wolves: waiting behind a bee tower for a wolf sent after him,
// running from a chase (over a tower when he gets there first, dropping a trap or a tower behind
// him), stepping out of a wolf's view, and leaving the places a killed wolf may come back on. While
// it moves him, the errand in hand waits.
class Evasion {
public:
    Evasion(const FarmGrid& grid, const WolfWatch& watch, const Dangers& dangers, Walker& walker, Hands& hands,
            Errand& errand)
        : grid_(grid), watch_(watch), dangers_(dangers), walker_(walker), hands_(hands), errand_(errand) {}

    // True while a danger moves the farmer (the walker has his way).
    bool step(const Sight& s, double now) { return flee(s, now) || step_aside(s, now) || leave_spots(s, now); }
    bool fleeing() const { return fleeing_; }

private:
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

    // Where to wait for a wolf sent after the farmer so that the nearest tower he reaches in time
    // stands between them; none when the wolf chases him, is near, or no tower fits.
    std::optional<engine::vec2> behind_tower(const Sight& s, const WatchedWolf& hunter, const std::vector<float>& mine,
                                             const std::vector<float>& them) const;

    const FarmGrid& grid_;
    const WolfWatch& watch_;
    const Dangers& dangers_;
    Walker& walker_;
    Hands& hands_;
    Errand& errand_;
    double next_plan_ = 0;
    double last_trap_ = -10;
    double last_drop_ = -10;
    bool fleeing_ = false;
    int flee_target_ = -1;
    double flee_since_ = 0;
    bool stepping_aside_ = false;
    bool leaving_ = false;
    std::optional<engine::vec2> over_tower_;  // the tower a flight runs over
    engine::vec2 passed_tower_;
    double passed_at_ = -10;
};

}  // namespace app
