#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/transform.hpp"

namespace engine {

class World;

// An entity of the running scene: a node of the object tree with a transform and components.
class alignas(64) SceneObject {
public:
    SceneObject(World& world, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    World& world() const { return *world_; }
    uint64_t id() const { return id_; }

    const std::string& name() const { return name_; }
    void set_name(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string tag) { tag_ = std::move(tag); }
    bool compare_tag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void set_layer(int layer);

    // Own flag and the effective one (every ancestor shown too).
    bool active_self() const { return active_self_; }
    bool active() const { return active_; }
    // Hiding ends the routines of this object's and its descendants' components.
    void set_active(bool on);

    // Tree.
    SceneObject* parent() const { return parent_; }
    size_t child_count() const { return children_.size(); }
    SceneObject* child(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    SceneObject& add_child(std::string name);
    // Direct child by name, or a path "a/b/c" below this object.
    SceneObject* find_child(std::string_view name_or_path) const;
    // Moves this object under a new parent (nullptr: a root of the scene), keeping its world placement.
    // A parent inside this object's own subtree is refused (logged): it would cut the tree loose.
    void set_parent(SceneObject* parent, bool keep_world = true);
    int sibling_index() const;
    std::string path() const;  // names from the root joined by '/'

    // Transform.
    const Transform& local() const { return local_; }
    vec3 local_position() const { return local_.position; }
    void set_local_position(vec3 p) {
        local_.position = p;
        transform_changed();
    }
    vec3 local_scale() const { return local_.scale; }
    void set_local_scale(vec3 s) {
        local_.scale = s;
        transform_changed();
    }
    vec3 local_rotation() const { return local_.rotation; }
    void set_local_rotation(vec3 r) {
        local_.rotation = r;
        transform_changed();
    }
    Affine world_matrix() const { return kept_world_matrix(); }
    vec3 position() const {
        if (!parent_) return local_.position;
        return parent_->kept_world_matrix().apply(local_.position);
    }
    void set_position(vec3 p);
    float rotation_z() const;  // world degrees
    void set_rotation_z(float degrees);
    // A clock that ticks at every change of any object's transform or parent: an object whose
    // world placement was worked out at tick t is where it was then unless moved_since(t), which
    // looks at it and its parents (cheaper than working the placement out again).
    static uint64_t transform_clock() { return transform_clock_; }
    bool moved_since(uint64_t tick) const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (o->moved_at_ > tick) return true;
        return false;
    }
    // Whether this object itself moved or changed parent since the tick, its parents left aside.
    bool moved_itself_since(uint64_t tick) const { return moved_at_ > tick; }

    // Components.
    template <class T, class... Args>
    T& add_component(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c), Component::declared_hooks<T>());
        return ref;
    }
    template <class T>
    T* get_component() const {
        // Components are only ever added after the others, so the first of a type stays the first:
        // a found one is kept for the next look (hot paths look up the same few every step).
        const std::type_info* type = &typeid(T);
        for (const Found& f : found_)
            if (f.type == type) return static_cast<T*>(f.component);
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) {
                remember(type, t);
                return t;
            }
        return nullptr;
    }
    template <class T>
    T* get_component_in_children(bool include_hidden = false) const {
        if (auto* t = get_component<T>()) return t;
        for (auto& ch : children_) {
            if (!include_hidden && !ch->active_self_) continue;
            if (auto* t = ch->get_component_in_children<T>(include_hidden)) return t;
        }
        return nullptr;
    }
    template <class T>
    void get_components_in_children(std::vector<T*>& out, bool include_hidden = false) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_)
            if (include_hidden || ch->active_self_) ch->get_components_in_children<T>(out, include_hidden);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool destroyed() const { return destroyed_; }
    bool is_ancestor_of(const SceneObject& other) const;

private:
    friend class World;
    void attach(std::unique_ptr<Component> c, uint8_t hooks);
    void remember(const std::type_info* type, void* component) const;
    // Returns the per-frame hooks of the components on the objects whose shown flag flipped.
    uint8_t refresh_active(bool parent_active);
    void stop_routines_below();
    std::unique_ptr<SceneObject> detach_child(SceneObject* child);

    // What asking a placement reads comes first, in one cache line of the object: the parent,
    // the ticks, the kept world matrix and the shown flags. A frame asks thousands of objects
    // scattered over the heap for their places, and for little else.
    World* world_;
    SceneObject* parent_ = nullptr;
    uint64_t moved_at_ = ++transform_clock_;
    // The world matrix as last worked out, at clock tick world_at_: still this object's unless it
    // or a parent moved since (0: never worked out; every object moved after tick 0). The kept one
    // is taken inline (positions are asked many times a frame); the multiplying is out of line.
    mutable uint64_t world_at_ = 0;
    mutable Affine world_m_;
    bool active_self_ = true;
    bool active_ = true;
    bool destroyed_ = false;
    bool destroy_queued_ = false;  // in the world's queue of removals at the end of the frame
    Transform local_;
    int layer_ = 0;
    uint64_t id_;
    // Affine::of(local_), kept until the transform changes: world matrices multiply the local ones
    // of a whole chain of parents many times a frame, and each costs a sine and a cosine.
    const Affine& local_matrix() const;
    mutable Affine local_m_;
    mutable bool local_m_ok_ = false;
    bool kept_alive_ = false;  // survives scene switches
    bool tearing_down_ = false;
    mutable uint8_t next_found_ = 0;
    // The per-frame hooks of the components ever added here: showing or hiding this object
    // changes who the world calls for those hooks only.
    uint8_t hooks_here_ = 0;
    std::string name_;
    std::string tag_ = "Untagged";
    std::vector<std::unique_ptr<SceneObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    const Affine& kept_world_matrix() const {
        if (!moved_since(world_at_)) return world_m_;
        return work_out_world_matrix();
    }
    const Affine& work_out_world_matrix() const;
    // Its inverse, kept the same way (children placed in the world ask it every frame).
    const Affine& world_inverse() const;
    mutable Affine world_inv_;
    mutable uint64_t world_inv_at_ = 0;
    void transform_changed() {
        local_m_ok_ = false;
        moved_at_ = ++transform_clock_;
    }
    static inline uint64_t transform_clock_ = 0;
    // The components last found by type (none while the object is torn down).
    struct Found {
        const std::type_info* type = nullptr;
        void* component = nullptr;
    };
    mutable std::array<Found, 4> found_{};
};

// For the optional parts of a layout: a missing object is never shown, and showing it does nothing.
inline void show(SceneObject* obj, bool on) {
    if (obj) obj->set_active(on);
}
inline bool shown(const SceneObject* obj) { return obj && obj->active(); }

}  // namespace engine
