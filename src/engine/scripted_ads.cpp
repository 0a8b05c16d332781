/*
 * Simulates an advert by clock alone: show() holds the callback, and a later update() calls it
 * with the scripted answer.
 */
#include "engine/scripted_ads.hpp"

namespace engine {

void ScriptedAdService::set_answer(Answer a) {
    answer_ = a;
    if (listener_) listener_(a == Answer::finished ? "finished" : a == Answer::skipped ? "skipped" : "failed");
}

void ScriptedAdService::show(const std::string& placement, std::function<void(AdResult)> done) {
    placement_ = placement;
    if (pending_ || !ready_) {
        // One advert at a time, and none while unready: such a request fails on the next update.
        refused_.push_back(std::move(done));
        return;
    }
    pending_ = std::move(done);
    // Counted from the last update's clock: shown at 12 with a duration of 5, it ends at 17.
    ends_ = now_ + (answer_ == Answer::failed ? 0 : duration_);
}

void ScriptedAdService::update(double real_time) {
    now_ = real_time;
    auto refused = std::move(refused_);
    refused_.clear();
    for (auto& r : refused) r(AdResult::failed);
    if (!pending_ || now_ < ends_) return;
    // Emptied before the call, so a callback that calls show() is not refused as a second advert.
    auto done = std::move(pending_);
    pending_ = nullptr;
    switch (answer_) {
        case Answer::finished: done(AdResult::finished); break;
        case Answer::skipped: done(AdResult::skipped); break;
        case Answer::failed: done(AdResult::failed); break;
    }
}

}  // namespace engine
