/*
 * Makes one decision for each look at the stage. think() first brings the grid, the wolves and the
 * dangers up to date, then lets evasion claim the turn, and only when it does not does work()
 * carry on the current errand or ask the planner for another. begin() has to run at the start of a
 * stage, as it lays the grid that all of this is reckoned on.
 */
#include "app/autoplay/FarmerBrain.hpp"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/autoplay/Finger.hpp"
#include "app/autoplay/Perception.hpp"
#include "engine/events.hpp"

namespace app {
namespace {

constexpr double kSurveyGap = 20;  // seconds between two surveys of the house sites

}  // namespace

void FarmerBrain::begin(const Sight& sight, const engine::TileMap& fences) {
    grid_.reset(fences);
    watch_.reset();
    walker_.stop();
    errand_.drop();
    hands_.log() = {};
    // sites_ keeps its last survey across stages; the zero here makes the first think() survey
    // afresh before the planner reads any exposure.
    next_survey_ = 0;
    planner_.reset(sight.gold);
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
        wolves.push_back({{"index", w.index},
                          {"x", round(w.pos.x)},
                          {"y", round(w.pos.y)},
                          {"chasing", w.chasing},
                          {"after_me", w.after_me}});
    hands_.events().emit(
        "autoplay_trace",
        {{"x", round(s.farmer.x)}, {"y", round(s.farmer.y)}, {"fleeing", evasion_.fleeing()}, {"wolves", wolves}});
}

void FarmerBrain::think(const Sight& s, const engine::TileMap* trees, double now) {
    // The order counts: openness is measured on the refreshed grid, and dangers_, built over the
    // grid and the watch, comes after both.
    grid_.update(s, trees);
    grid_.measure_openness(now);
    watch_.update(s, now);
    dangers_.update(s, now);
    trace(s, now);
    // A survey searches a path between every ordered pair of wolf places, so it is repeated only
    // every kSurveyGap seconds.
    if (!sites_.surveyed() || now >= next_survey_) {
        sites_.survey(grid_, s);
        next_survey_ = now + kSurveyGap;
    }
    // Has to run before the task can change: a rise of exactly 50 gold is credited to the trees
    // only if the errand held until now was a cut.
    planner_.count_income(s, errand_.task().job == Task::Job::cut);

    // Stands before the evasion so that the key is bought even in flight; a refused tap is tried
    // again on the next look while the offer shows.
    if (s.key_offer && !s.has_key) {
        if (hands_.tap("BuyFinalKey", now)) {
            hands_.log().key_second = s.play_time;
            hands_.note("buys the key");
        }
    }
    if (evasion_.step(s, now)) {
        hands_.finger().steer(walker_.steer(grid_, s.farmer, now));
        return;
    }
    work(s, now);
}

void FarmerBrain::work(const Sight& s, double now) {
    const Task& t = errand_.task();
    const bool busy = t.job != Task::Job::none &&
                      (t.phase == Task::Phase::act || t.phase == Task::Phase::wait || t.phase == Task::Phase::push);
    // A new choice is made with no job, when a task outside the busy phases has t.since more than
    // 4 seconds back, or when the key is held and the task is not the door. Busy phases are left
    // alone by the timer, but not by the key.
    if (t.job == Task::Job::none || (!busy && now - t.since > 4) || (s.has_key && t.job != Task::Job::door))
        planner_.choose(s, now, errand_);
    // The task is read again because choose() may just have replaced it or found nothing.
    if (errand_.task().job == Task::Job::none) {
        hands_.finger().let_go();
        return;
    }
    if (errand_.carry_out(s, now)) planner_.choose(s, now, errand_);
}

}  // namespace app
