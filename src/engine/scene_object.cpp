/*
 * Implements the object tree: ownership of children and components, shown flags passed down from
 * parents, and placements worked out on demand. Each transform or parent change stamps the object
 * with a new clock tick, and kept matrices are compared with the ticks up the parent chain, so
 * moving a parent needs no walk over its descendants. Showing, hiding and reparenting all go
 * through refresh_active, then tell the world and stop routines where needed.
 */
#include "engine/scene_object.hpp"

#include <algorithm>

#include "engine/physics.hpp"
#include "engine/world.hpp"

namespace engine {

SceneObject::SceneObject(World& world, std::string name)
    : world_(&world), id_(world.next_object_id()), name_(std::move(name)) {}

SceneObject::~SceneObject() {
    // Components that go may still look up the others: no lookup may find a gone one.
    tearing_down_ = true;
    found_ = {};
    // Children first, then our own components, in reverse order of addition.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
    if (destroy_queued_ || kept_alive_) world_->object_gone(*this);
}

// Starts at the other object's parent, so an object is not its own ancestor; set_parent tests that
// case separately.
bool SceneObject::is_ancestor_of(const SceneObject& other) const {
    for (const SceneObject* p = other.parent_; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

void SceneObject::remember(const std::type_info* type, void* component) const {
    if (tearing_down_) return;
    found_[next_found_] = {type, component};
    // The slots are reused in a ring: after slot 3 comes slot 0, overwriting the oldest entry.
    next_found_ = static_cast<uint8_t>((next_found_ + 1) % found_.size());
}

void SceneObject::attach(std::unique_ptr<Component> c, uint8_t hooks) {
    c->object_ = this;
    c->hooks_ = hooks;
    hooks_here_ |= hooks;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    world_->register_component(raw);
}

SceneObject& SceneObject::add_child(std::string name) {
    auto child = std::make_unique<SceneObject>(*world_, std::move(name));
    child->parent_ = this;
    child->active_ = active_ && child->active_self_;
    children_.push_back(std::move(child));
    return *children_.back();
}

// Consumes one name per turn: "a/b" looks for "a" here, then "b" below it. Among children of the
// same name the first wins, and an empty path gives nullptr, not this object.
SceneObject* SceneObject::find_child(std::string_view path) const {
    const SceneObject* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const SceneObject* next = nullptr;
        for (auto& ch : cur->children_)
            if (ch->name_ == part) {
                next = ch.get();
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<SceneObject*>(cur == this ? nullptr : cur);
}

void SceneObject::set_layer(int layer) {
    if (layer_ == layer) return;
    const int was = layer_;
    layer_ = layer;
    world_->physics().layer_changed(was, layer);  // the queries file shapes by layer
}

void SceneObject::set_active(bool on) {
    if (active_self_ == on) return;
    active_self_ = on;
    bool was = active_;
    // Under a hidden parent the effective flag stays false, so only the own flag changes and none
    // of the steps below run.
    const uint8_t hooks = refresh_active(parent_ ? parent_->active_ : true);
    if (was != active_) world_->note_shown_or_hidden(hooks);
    if (was && !active_) stop_routines_below();
    if (!was && active_) world_->object_shown(*this);
}

// A child hidden by its own flag does not flip with its parent, so neither it nor its subtree adds
// hooks to the result.
uint8_t SceneObject::refresh_active(bool parent_active) {
    const bool was = active_;
    active_ = parent_active && active_self_;
    uint8_t flipped = was != active_ ? hooks_here_ : 0;
    for (auto& ch : children_) flipped |= ch->refresh_active(active_);
    return flipped;
}

void SceneObject::stop_routines_below() {
    for (auto& c : components_) c->stop_all_routines();
    for (auto& ch : children_) ch->stop_routines_below();
}

std::unique_ptr<SceneObject> SceneObject::detach_child(SceneObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](auto& p) { return p.get() == child; });
    if (it == children_.end()) return nullptr;
    auto owned = std::move(*it);
    children_.erase(it);
    owned->parent_ = nullptr;
    owned->transform_changed();
    return owned;
}

void SceneObject::set_parent(SceneObject* parent, bool keep_world) {
    if (parent == parent_) return;
    if (parent == this || (parent && is_ancestor_of(*parent))) {
        world_->log().error("cannot move " + path() + " under " + parent->path() + ", which is inside it");
        return;
    }
    // Taken before detaching, while the old parent chain can still be followed.
    Affine world_m = world_matrix();
    // This pointer is the object's only owner during the move; it must reach the new parent or the
    // world before the function ends.
    std::unique_ptr<SceneObject> self = parent_ ? parent_->detach_child(this) : world_->take_root(this);
    if (!self) return;
    bool was = active_;
    parent_ = parent;
    transform_changed();
    if (parent) {
        parent->children_.push_back(std::move(self));
    } else {
        world_->adopt_root(std::move(self));
    }
    if (keep_world) {
        // Undoes the new parent's placement: under an unturned, unscaled parent at x 10, an object
        // at world x 25 gets local x 15.
        Affine local = parent ? parent->world_matrix().inverse() * world_m : world_m;
        local_.position = {local.tx, local.ty, local.tz};
        vec2 s = local.scale();
        local_.scale = {s.x, s.y, local_.scale.z};
        local_.rotation.z = local.rotation_degrees();
        transform_changed();
    }
    // Moving between a shown and a hidden parent can flip the effective flag, so it needs the same
    // follow-up as set_active.
    const uint8_t hooks = refresh_active(parent ? parent->active_ : true);
    if (was != active_) world_->note_shown_or_hidden(hooks);
    if (was && !active_) stop_routines_below();
    if (!was && active_) world_->object_shown(*this);
}

int SceneObject::sibling_index() const {
    if (!parent_) return 0;
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i].get() == this) return static_cast<int>(i);
    return 0;
}

std::string SceneObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

const Affine& SceneObject::local_matrix() const {
    if (!local_m_ok_) {
        local_m_ = Affine::of(local_);
        local_m_ok_ = true;
    }
    return local_m_;
}

const Affine& SceneObject::work_out_world_matrix() const {
    // Multiplied up the chain as always, so that a kept matrix has the same bits as a new one.
    Affine m = local_matrix();
    for (const SceneObject* p = parent_; p; p = p->parent_) m = p->local_matrix() * m;
    world_m_ = m;
    // No object's stamp is above the current clock, so only a later change can make this matrix
    // stale.
    world_at_ = transform_clock_;
    return world_m_;
}

const Affine& SceneObject::world_inverse() const {
    if (moved_since(world_inv_at_)) {
        world_inv_ = kept_world_matrix().inverse();
        world_inv_at_ = transform_clock_;
    }
    return world_inv_;
}

void SceneObject::set_position(vec3 p) {
    local_.position = parent_ ? parent_->world_inverse().apply(p) : p;
    transform_changed();
}

float SceneObject::rotation_z() const { return world_matrix().rotation_degrees(); }

void SceneObject::set_rotation_z(float degrees) {
    // Marking the change before the write is sound because only the parent's matrix is read in
    // between.
    transform_changed();
    if (!parent_) {
        local_.rotation.z = degrees;
        return;
    }
    // Under a mirrored parent a local turn shows as the opposite world turn.
    Affine pm = parent_->world_matrix();
    float parent_rot = pm.rotation_degrees();
    // A negative determinant means the parent flips one axis. With the parent at 30 degrees and 50
    // wanted, the local turn is 20, or -20 when mirrored.
    bool mirrored = pm.a * pm.d - pm.b * pm.c < 0;
    local_.rotation.z = mirrored ? parent_rot - degrees : degrees - parent_rot;
}

}  // namespace engine
