/*
 * Runs the bot from the menus to a stage's result, one look at the game per frame. before_frame
 * sends that look to front_end or stage, then copies the finger's counts into the result. Menu and
 * panel taps share one clock in next_tap_, while play inside the stage is left to the brain. Once
 * finished_ is set, later frames do nothing.
 */
#include "app/autoplay/Autoplay.hpp"

#include <nlohmann/json.hpp>

#include "engine/world.hpp"

namespace app {
namespace {
constexpr double kMenuGap = 0.4;  // a player's pace through the menus
constexpr double kLinger = 1.0;   // seconds the result panel is looked at before the bot is done
constexpr double kSettle = 0.25;  // seconds a new stage is watched before the first move
}  // namespace

Autoplay::Autoplay(engine::World& world)
    : world_(world), eyes_(world), finger_(world), brain_(std::make_unique<FarmerBrain>(finger_, world.events())) {}

Autoplay::~Autoplay() = default;

// The gap is charged before the tap is tried, so a failed tap at 2.0 is tried again no sooner than
// 2.4. False means either too early or refused by the finger.
bool Autoplay::tap(const std::string& name, double now) {
    if (now < next_tap_) return false;
    next_tap_ = now + kMenuGap;
    return finger_.tap(name);
}

void Autoplay::before_frame(double real_time) {
    if (finished_) return;
    const Sight s = eyes_.look();
    if (s.in_stage) stage(s, real_time);
    else front_end(s, real_time);
    result_.taps = finger_.taps();
    result_.drags = finger_.drags();
}

void Autoplay::front_end(const Sight& s, double now) {
    // Leaving the stage clears the mark, so the next one starts the brain afresh.
    in_stage_ = false;
    // The first match wins, so an open settings page is closed before another button is tried.
    if (s.setting_page) tap("CloseSetting", now);
    else if (s.first_run_panel) tap("ChangeLanguage:ENGLISH", now);
    else if (s.tutorial_start) tap("TutorialStart", now);
    else if (s.tutorial_close) tap("CloseTutorial", now);
    else if (s.tutorial_next) tap("TutorialNextPage", now);
    else if (s.advert_page) tap("StartGame", now);
    else if (s.lobby) tap("OpenAdverPage", now);
}

void Autoplay::stage(const Sight& s, double now) {
    if (!in_stage_) {
        in_stage_ = true;
        const engine::TileMap* fences = eyes_.fences();
        if (!fences) return;
        brain_->begin(s, *fences);
        result_.stage = s.stage_number;
        world_.events().emit("autoplay", {{"what", "starts stage " + std::to_string(s.stage_number)}});
        stage_from_ = now;
    }
    if (now - stage_from_ < kSettle) return;
    if (s.result_panel) {
        // Ends a drag still in progress, as the brain no longer steers from here on.
        finger_.let_go();
        // Negative means the end has not been noted yet: the outcome is stored once, and the
        // linger counts from that first frame.
        if (ended_at_ < 0) {
            ended_at_ = now;
            result_.ended = true;
            result_.won = s.won;
            result_.reward = s.reward;
            result_.play_second = s.play_time;
            result_.log = brain_->log();
        }
        if (now - ended_at_ >= kLinger) finished_ = true;
        return;
    }
    // Offers that pause the game are declined: the bot plays without adverts.
    if (s.double_time_panel) return void(tap("CloseDoubleTimeUI", now));
    if (s.roulette_offer) return void(tap("CloseRouletteAdPanel", now));
    if (s.setting_page) return void(tap("CloseSetting", now));
    brain_->think(s, eyes_.trees(), now);
    // Copied after every thought, so a run stopped before the stage ends still has its log.
    result_.log = brain_->log();
}

}  // namespace app
