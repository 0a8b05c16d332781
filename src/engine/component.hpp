#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/routine.hpp"

namespace engine {

class SceneObject;
class World;
struct Collision;

// Base of every component. The world calls the hooks in its fixed frame order; a component's
// hooks other than on_create run only after its first frame.
class Component {
public:
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    SceneObject& object() const { return *object_; }
    World& world() const;

    // Called once the object tree it belongs to is built and the object is shown.
    virtual void on_create() {}
    // Once in the component's life, on the first frame it is shown.
    virtual void on_first_frame() {}
    // The per-frame hooks that a component leaves as they are tell the world so, which then stops
    // calling them (most components have none). An override must not call these base versions.
    virtual void on_frame() { lacks_hooks_ |= frame_hook; }
    virtual void on_late_frame() { lacks_hooks_ |= late_frame_hook; }
    virtual void on_physics_step() { lacks_hooks_ |= physics_step_hook; }
    virtual void on_contact_begin(const Collision&) {}
    virtual void on_contact_stay(const Collision&) {}
    virtual void on_contact_end(const Collision&) {}
    virtual void on_area_enter(const Collision&) {}
    virtual void on_area_exit(const Collision&) {}

    // Starts a routine owned by this component; its first step runs before launch returns.
    // Nothing is launched while the object is hidden: the handle is then empty.
    RoutineHandle launch(Routine routine);
    void stop(RoutineHandle handle);
    bool running(RoutineHandle handle) const;
    void stop_all_routines();

    bool created() const { return created_; }
    bool object_is_attached() const { return object_ != nullptr; }
    bool started() const { return started_; }

protected:
    Component() = default;

private:
    friend class SceneObject;
    friend class World;
    enum : uint8_t { physics_step_hook = 1, frame_hook = 2, late_frame_hook = 4 };
    uint8_t lacks_hooks_ = 0;             // the hooks found to be the base's
    uint8_t* type_lacks_hooks_ = nullptr;  // the same, learnt for every component of this type
    SceneObject* object_ = nullptr;
    std::vector<RoutineHandle> routines_;
    size_t prune_at_ = 8;  // forget ended routines once the list grows this long
    uint32_t registry_index_ = 0;
    bool created_ = false;
    bool started_ = false;
};

}  // namespace engine
