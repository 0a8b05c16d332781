#include "engine/component.hpp"

#include <algorithm>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

Component::~Component() {
    if (object_) {
        stop_all_routines();
        world().unregister_component(this);
    }
}

World& Component::world() const { return object_->world(); }

RoutineHandle Component::launch(Routine routine) {
    if (!object_ || !object_->active()) return {};
    auto& sched = world().scheduler();
    // Forget handles of routines that have ended, so the list stays short; doubling the limit
    // keeps a component with many live routines from sweeping its list at every launch.
    if (routines_.size() >= prune_at_) {
        std::erase_if(routines_, [&](RoutineHandle h) { return !sched.running(h); });
        prune_at_ = std::max<size_t>(8, routines_.size() * 2);
    }
    RoutineHandle h = sched.launch(std::move(routine), this);
    if (sched.running(h)) routines_.push_back(h);
    return h;
}

void Component::stop(RoutineHandle handle) {
    if (object_) world().scheduler().stop(handle);
}

bool Component::running(RoutineHandle handle) const { return object_ && world().scheduler().running(handle); }

void Component::stop_all_routines() {
    if (!object_) return;
    auto handles = std::move(routines_);
    routines_.clear();
    for (auto h : handles) world().scheduler().stop(h);
}

}  // namespace engine
