#pragma once
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {

// Walks its object along paths planned over the world's navigation grid, at up to max_speed,
// through its RigidBody when it has one (else by moving the object). Paths are planned again
// every repath_interval seconds, and sooner when the destination moves to another cell.
//
// With can_search off the agent plans nothing: it drops its path, stops the body once and leaves
// it alone from then on, so that code moving the object itself is not fought (a wolf rushing at a
// house). Turned on again, it plans at its next step.
class PathAgent : public Component {
public:
    bool can_search = true;
    float max_speed = 1;
    float repath_interval = 0.5f;
    float end_reached_distance = 0.2f;
    float slowdown_distance = 0.6f;  // slows down over this distance before the end
    float acceleration = 20;         // units/s² toward the wanted velocity; 0: at once
    float radius = 0.3f;             // kept clear of blocked cells when cutting corners

    ~PathAgent() override;
    void on_create() override;

    void set_destination(vec3 d);
    void clear_destination();
    bool has_destination() const { return has_destination_; }
    vec3 destination() const { return destination_; }

    // The velocity the agent steers with this step (zero when standing or not searching).
    vec2 desired_velocity() const { return velocity_; }
    bool reached_end() const { return reached_end_; }
    bool has_path() const { return !path_.empty(); }
    // Waypoints still ahead, the one being walked to first.
    std::vector<vec2> remaining_path() const;
    // Plans now (when searching is on).
    void search_path();

private:
    friend class Navigation;
    void step(double dt);
    void plan(vec2 from);
    void halt();
    void drive(vec2 velocity, double dt);

    vec3 destination_;
    bool has_destination_ = false;
    vec2 planned_for_;
    bool planned_ = false;
    bool was_searching_ = false;
    double since_plan_ = 0;
    std::vector<vec2> path_;
    size_t next_ = 0;
    vec2 velocity_;
    bool reached_end_ = false;
    bool registered_ = false;
};

}  // namespace engine
