/*
 * Keeps the name and start time of animations in game time, so elapsed() stands still whenever
 * that clock does.
 */
#include "engine/animation.hpp"

#include "engine/world.hpp"

namespace engine {

void Skeleton::play(const std::string& name, bool loop) {
    ++changes_;
    if (watch_) ++watch_->plays;
    name_ = name;
    loop_ = loop;
    started_ = world().time().game_time;
}

void Skeleton::join(const std::shared_ptr<Watch>& watch) {
    if (watch_ == watch) return;
    // Only the set being left is ticked here; joining does not count as a play in the new one.
    if (watch_) ++watch_->plays;
    watch_ = watch;
}

double Skeleton::elapsed() const { return world().time().game_time - started_; }

void StateAnimator::play(const std::string& state) {
    if (state == state_) return;
    state_ = state;
    started_ = world().time().game_time;
}

double StateAnimator::elapsed() const { return world().time().game_time - started_; }

}  // namespace engine
