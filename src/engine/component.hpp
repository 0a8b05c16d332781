#pragma once
#include <cstdint>
#include <string_view>
#include <type_traits>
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
    // The per-frame hooks. The world calls only those that a component's class (or a class between
    // it and this one) declares, learnt from its type when it is added, so that the many components
    // without them cost nothing per frame. An override may call these empty versions.
    virtual void on_frame() {}
    virtual void on_late_frame() {}
    virtual void on_physics_step() {}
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

    // Bits of the per-frame hooks, in the world's hook order.
    enum : uint8_t { physics_step_hook = 1, frame_hook = 2, late_frame_hook = 4, all_hooks = 7 };
    // The per-frame hooks class T declares itself or inherits from a class other than this one:
    // the type of &T::on_frame names the class that declares the hook found for T.
    template <class T>
    static constexpr uint8_t declared_hooks() {
        static_assert(std::is_base_of_v<Component, T>);
        return (std::is_same_v<decltype(&T::on_physics_step), void (Component::*)()> ? 0 : physics_step_hook) |
               (std::is_same_v<decltype(&T::on_frame), void (Component::*)()> ? 0 : frame_hook) |
               (std::is_same_v<decltype(&T::on_late_frame), void (Component::*)()> ? 0 : late_frame_hook);
    }
    uint8_t hooks() const { return hooks_; }

protected:
    Component() = default;

private:
    friend class SceneObject;
    friend class World;
    uint8_t hooks_ = all_hooks;  // the per-frame hooks the world calls: set from the type when added
    SceneObject* object_ = nullptr;
    std::vector<RoutineHandle> routines_;
    size_t prune_at_ = 8;  // forget ended routines once the list grows this long
    uint32_t registry_index_ = 0;
    bool created_ = false;
    bool started_ = false;
};

}  // namespace engine
