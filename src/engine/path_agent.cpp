/*
 * Steers an agent toward its destination one physics step at a time. A step plans again when the
 * path is missing or stale, picks the waypoint to head for, and passes the smoothed velocity to
 * the body or, without a movable one, to the object's position. Planning refills path_ and resets
 * next_, the index of the waypoint being walked to.
 */
#include "engine/path_agent.hpp"

#include <algorithm>

#include "engine/navigation.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

namespace {
constexpr double kMinRepath = 0.1;  // a moving destination is followed at most this often
constexpr size_t kLookAhead = 24;   // waypoints tried when straightening a path
}  // namespace

PathAgent::~PathAgent() {
    if (registered_) world().navigation().remove_agent(*this);
}

void PathAgent::on_create() {
    if (!registered_) world().navigation().add_agent(*this);
    registered_ = true;
}

void PathAgent::set_destination(vec3 d) {
    destination_ = d;
    has_destination_ = true;
}

// velocity_ is kept, since a nonzero value without a destination is what makes the next step halt
// the body.
void PathAgent::clear_destination() {
    has_destination_ = false;
    path_.clear();
    planned_ = false;
}

std::vector<vec2> PathAgent::remaining_path() const {
    if (next_ >= path_.size()) return {};
    return {path_.begin() + static_cast<long>(next_), path_.end()};
}

void PathAgent::search_path() {
    if (can_search && has_destination_) plan(object().position().xy());
}

void PathAgent::plan(vec2 from) {
    Navigation& nav = world().navigation();
    std::vector<vec2> raw = nav.find_path(from, destination_.xy());
    // Set even when no path comes back, so that a failed search waits for its next turn instead of
    // running at every step.
    planned_ = true;
    planned_for_ = destination_.xy();
    since_plan_ = 0;
    reached_end_ = false;
    path_.clear();
    next_ = 0;
    if (raw.empty()) return;
    // Straighten: from each point go to the farthest waypoint ahead that is in a free line.
    vec2 anchor = from;
    size_t i = 0;
    while (i < raw.size()) {
        size_t last = std::min(raw.size() - 1, i + kLookAhead);
        size_t pick = i;
        // Farthest first: with i = 0 and 60 waypoints, j runs from 24 down to 1. If no line is
        // free, pick stays i, so the loop still advances.
        for (size_t j = last; j > i; --j)
            if (!nav.configured() || nav.grid().line_walkable_kept(anchor, raw[j], radius)) {
                pick = j;
                break;
            }
        path_.push_back(raw[pick]);
        anchor = raw[pick];
        i = pick + 1;
    }
}

void PathAgent::halt() {
    path_.clear();
    next_ = 0;
    // Makes the agent plan at once when it next has a destination and may search.
    planned_ = false;
    velocity_ = {};
    if (auto* rb = object().get_component<RigidBody>()) rb->set_velocity({});
}

void PathAgent::drive(vec2 v, double dt) {
    auto* rb = object().get_component<RigidBody>();
    if (rb && rb->type() != BodyType::static_body) {
        rb->set_velocity(v);
        return;
    }
    vec3 p = object().position();
    object().set_position({p.x + v.x * static_cast<float>(dt), p.y + v.y * static_cast<float>(dt), p.z});
}

void PathAgent::step(double dt) {
    since_plan_ += dt;
    if (!can_search) {
        if (was_searching_) halt();
        was_searching_ = false;
        return;
    }
    was_searching_ = true;
    if (!has_destination_) {
        // Halts once; with velocity_ at zero, the body is then left to other code.
        if (velocity_.x != 0 || velocity_.y != 0) halt();
        return;
    }
    vec2 pos = object().position().xy();
    Navigation& nav = world().navigation();
    float cell = nav.configured() ? nav.grid().settings().cell_size : 1.0f;
    bool moved = distance(planned_for_, destination_.xy()) > cell * 0.5f;
    if (!planned_ || since_plan_ >= repath_interval || (moved && since_plan_ >= kMinRepath)) plan(pos);

    vec2 want;
    if (!path_.empty()) {
        // The reach grows with speed so that a fast agent does not overshoot a waypoint and turn
        // back: at speed 10 and dt 0.02 it is 0.3.
        float pick_next = std::max(0.15f, max_speed * static_cast<float>(dt) * 1.5f);
        while (next_ + 1 < path_.size() && distance(pos, path_[next_]) < pick_next) ++next_;
        vec2 to = path_[next_];
        float d = distance(pos, to);
        bool last = next_ + 1 == path_.size();
        if (last && d <= end_reached_distance) {
            reached_end_ = true;
        } else {
            reached_end_ = false;
            float speed = max_speed;
            if (last && slowdown_distance > 0) speed *= std::min(1.0f, d / slowdown_distance);
            want = (to - pos).normalized() * speed;
        }
    }
    vec2 dv = want - velocity_;
    // With acceleration 20 and dt 0.02 the change is capped at 0.4, so reaching speed 1 from rest
    // takes three steps: 0.4, 0.8, 1.
    float max_dv = acceleration * static_cast<float>(dt);
    if (acceleration > 0 && dv.length() > max_dv) dv = dv.normalized() * max_dv;
    velocity_ += dv;
    if (velocity_.length() > max_speed) velocity_ = velocity_.normalized() * max_speed;
    // Ends the slow creep that a low acceleration would leave at the goal.
    if (reached_end_ && want.length_squared() == 0 && velocity_.length() < 0.05f) velocity_ = {};
    drive(velocity_, dt);
}

}  // namespace engine
