/*
 * Runs the frame loop over a tree of owned objects and a flat registry of their components. A
 * component is registered, created once its object is active and no build is open, started by a
 * later first-frame pass, and from then on called through lists of registry indices. Removals,
 * scene switches and the sweep of empty slots wait for the end of the frame, so indices stay put
 * while hooks run. Each begin_build() needs its end_build().
 */
#include "engine/world.hpp"

#include <algorithm>
#include <string>
#include <typeinfo>

#include <nlohmann/json.hpp>

#include "engine/ads.hpp"
#include "engine/audio.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/random.hpp"
#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/scripted_ads.hpp"
#include "engine/settings_store.hpp"

namespace engine {

namespace {
constexpr int kMaxPhysicsStepsPerFrame = 16;  // a long frame catches up at most a third of a second
// Lets a step run when rounding leaves the accumulator a hair short of it; the accumulator may
// then dip this far below zero.
constexpr double kStepSlack = 1e-9;
}  // namespace

World::World()
    : random_(std::make_unique<Random>()),
      physics_(std::make_unique<Physics>(*this)),
      navigation_(std::make_unique<Navigation>(*this)),
      resources_(std::make_unique<Resources>(Resources::default_roots(""))),
      audio_(std::make_unique<SilentAudio>()),
      ads_(std::make_unique<ScriptedAdService>()) {}

World::~World() {
    // Objects go first: their components still reach the services while they are destroyed.
    while (!roots_.empty()) roots_.pop_back();
}

SettingsStore& World::settings() {
    if (!settings_) settings_ = SettingsStore::open(":memory:", &log_);
    return *settings_;
}
void World::set_settings(std::unique_ptr<SettingsStore> s) { settings_ = std::move(s); }
Resources& World::resources() { return *resources_; }
void World::set_resources(std::unique_ptr<Resources> r) { resources_ = std::move(r); }
AudioBackend& World::audio() { return *audio_; }
void World::set_audio(std::unique_ptr<AudioBackend> a) { audio_ = std::move(a); }
AdService& World::ads() { return *ads_; }
void World::set_ads(std::unique_ptr<AdService> a) { ads_ = std::move(a); }

void World::set_time_scale(double scale) {
    // Written as a negation so that NaN is refused along with negative scales.
    if (!(scale >= 0)) {
        log_.error("time scale must be 0 or more, not " + std::to_string(scale));
        return;
    }
    if (scale == time_.time_scale) return;
    time_.time_scale = scale;
    events_.emit("time_scale", {{"value", scale}});
}

// ---- objects -------------------------------------------------------------------------------

SceneObject& World::create_object(std::string name, SceneObject* parent) {
    if (parent) return parent->add_child(std::move(name));
    roots_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    return *roots_.back();
}

SceneObject& World::instantiate(const ObjectTemplate& t, SceneObject* parent) {
    // Inside another build this merely raises the depth: on_create then waits for the outermost
    // end_build(), after this function has returned.
    begin_build();
    SceneObject& root = create_object(t.name, parent);
    if (t.build) t.build(root);
    end_build();
    return root;
}

void World::destroy(SceneObject& obj) {
    if (obj.destroyed_ || obj.destroy_queued_) return;
    obj.destroy_queued_ = true;
    destroy_queue_.push_back(&obj);
}

void World::keep_alive(SceneObject& obj) {
    // A scene switch tests the roots alone, so a child must become a root before the flag can save
    // it.
    if (obj.parent()) obj.set_parent(nullptr);
    obj.kept_alive_ = true;
}

bool World::is_kept_alive(const SceneObject& obj) const { return obj.kept_alive_; }

void World::object_gone(SceneObject& obj) {
    // Removed with an ancestor, or by a scene switch: the queue must not keep a dangling pointer.
    if (obj.destroy_queued_) std::erase(destroy_queue_, &obj);
}

std::unique_ptr<SceneObject> World::take_root(SceneObject* obj) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == obj; });
    if (it == roots_.end()) return nullptr;
    auto owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

void World::adopt_root(std::unique_ptr<SceneObject> obj) { roots_.push_back(std::move(obj)); }

namespace {
SceneObject* find_shown(SceneObject* obj, std::string_view name) {
    if (!obj->active()) return nullptr;
    if (obj->name() == name) return obj;
    for (auto& ch : obj->children())
        if (auto* hit = find_shown(ch.get(), name)) return hit;
    return nullptr;
}
void find_all_shown(SceneObject* obj, std::string_view name, std::vector<SceneObject*>& out) {
    if (!obj->active()) return;
    if (obj->name() == name) out.push_back(obj);
    for (auto& ch : obj->children()) find_all_shown(ch.get(), name, out);
}
}  // namespace

SceneObject* World::find(std::string_view name) const {
    size_t slash = name.find('/');
    if (slash == std::string_view::npos) {
        for (auto& r : roots_)
            if (auto* hit = find_shown(r.get(), name)) return hit;
        return nullptr;
    }
    // For "a/b/c" the root must be named a, and find_child gets "b/c". Roots may share a name, so
    // a miss or a hidden hit moves on to the next.
    std::string_view first = name.substr(0, slash);
    for (auto& r : roots_) {
        if (r->name() != first || !r->active()) continue;
        SceneObject* hit = r->find_child(name.substr(slash + 1));
        if (hit && hit->active()) return hit;
    }
    return nullptr;
}

std::vector<SceneObject*> World::find_all(std::string_view name) const {
    std::vector<SceneObject*> out;
    for (auto& r : roots_) find_all_shown(r.get(), name, out);
    return out;
}

// ---- components ------------------------------------------------------------------------------

void World::register_component(Component* c) {
    // Indices are handed out in rising order, so appending is enough to keep each hook list in
    // registry order.
    c->registry_index_ = static_cast<uint32_t>(registry_.size());
    registry_.push_back(c);
    for (int h = 0; h < hook_count; ++h)
        if (c->hooks() & (1u << h)) hooks_[h].all.push_back(c->registry_index_);
    ++live_components_;
    // Otherwise end_build() or create_pending() creates it later. The created_ flag goes up before
    // on_create, so a nested pass cannot create the same component twice.
    if (build_depth_ == 0 && c->object().active()) {
        c->created_ = true;
        c->on_create();
        pending_start_.push_back(c);
    }
}

void World::unregister_component(Component* c) {
    if (c->registry_index_ < registry_.size() && registry_[c->registry_index_] == c) {
        // The slot is emptied, not erased, so other components keep their indices and a running
        // pass can skip the hole. The raised hook counts make each_started() distrust its cached
        // pointers.
        registry_[c->registry_index_] = nullptr;
        ++registry_holes_;
        --live_components_;
        hooks_changed(c->hooks());
    }
    // A started component has already left its slot. Entries are emptied in place because
    // run_first_frames() may be walking the list by index.
    if (!c->started_)
        for (Component*& p : pending_start_)
            if (p == c) {
                p = nullptr;
                ++pending_holes_;
            }
}

void World::create_pending(SceneObject& obj) {
    if (!obj.active()) return;
    // Index loops: on_create may add components or children.
    for (size_t i = 0; i < obj.components().size(); ++i) {
        Component* c = obj.components()[i].get();
        if (c->created_) continue;
        c->created_ = true;
        c->on_create();
        pending_start_.push_back(c);
        // on_create may have hidden its own object; the remaining components and children then
        // wait for the next showing.
        if (!obj.active()) return;
    }
    for (size_t i = 0; i < obj.child_count(); ++i) create_pending(*obj.child(i));
}

void World::begin_build() {
    if (build_depth_++ == 0) build_from_ = registry_.size();
}

void World::end_build() {
    if (--build_depth_ > 0) return;
    // Everything registered during the build that is shown gets created now, in registry order,
    // which is the order the tree was built in; then older objects that the build showed.
    for (size_t i = build_from_; i < registry_.size(); ++i) {
        Component* c = registry_[i];
        if (!c || c->created_ || !c->object().active()) continue;
        c->created_ = true;
        c->on_create();
        pending_start_.push_back(c);
    }
    // Taken into a local first, since an on_create that opens a build of its own may add to
    // shown_in_build_ during the loop.
    auto shown = std::move(shown_in_build_);
    shown_in_build_.clear();
    for (SceneObject* obj : shown) create_pending(*obj);
}

void World::object_shown(SceneObject& obj) {
    shown_since_first_frames_ = true;
    if (build_depth_ == 0) create_pending(obj);
    else shown_in_build_.push_back(&obj);
}

template <class F>
void World::each_started(int hook, F&& f) {
    HookList& list = hooks_[hook];
    const std::vector<uint32_t>& all = list.all;
    // A reference to the running counter, so the comparison after each call sees at once whether
    // that hook changed who is due.
    const uint64_t& changes = hook_changes_[hook];
    // Until an object with this hook is shown or hidden, or one goes, or a component starts, the
    // same components are due: they are kept apart from the many that wait on hidden objects.
    if (list.live_changes != changes || list.live_starts != starts_) {
        list.live.clear();
        for (const uint32_t index : all) {
            Component* c = registry_[index];
            if (c && c->started_ && c->object_->active_) list.live.push_back({c, index});
        }
        list.live_changes = changes;
        list.live_starts = starts_;
    }
    // Components registered meanwhile are appended; they start on a later frame anyway.
    const size_t n_all = all.size(), n = list.live.size();
    for (size_t i = 0; i < n; ++i) {
        const Live due = list.live[i];
        f(due.component);
        if (list.live_changes == changes) continue;
        // The hook showed or hid one with this hook, or one went: the rest of the pass asks every
        // candidate, in order.
        list.live_changes = ~uint64_t{0};
        // Suppose all holds 2, 5, 7 and 9, with 2 and 7 live, and the hook of 2 shows 5, which had
        // started earlier. This loop passes over 2 and asks 5, 7 and 9 afresh, so 5 still gets its
        // call in order.
        for (size_t k = 0; k < n_all; ++k) {
            const uint32_t later = all[k];
            if (later <= due.index) continue;
            Component* d = registry_[later];
            if (!d || !d->started_ || !d->object_->active_) continue;
            f(d);
        }
        return;
    }
}

void World::rebuild_hook_lists() {
    for (int h = 0; h < hook_count; ++h) {
        HookList& list = hooks_[h];
        list.all.clear();
        for (uint32_t i = 0; i < registry_.size(); ++i)
            if (registry_[i] && (registry_[i]->hooks() & (1u << h))) list.all.push_back(i);
        list.live_changes = ~uint64_t{0};  // the indices changed
    }
}

void World::drop_pending_holes(size_t& waiting) {
    // Recounted before the holes go, as it counts leading entries: with A, empty, B, C and waiting
    // at 3, it becomes 2, for A and B.
    waiting = static_cast<size_t>(std::count_if(pending_start_.begin(),
                                                pending_start_.begin() + static_cast<ptrdiff_t>(waiting),
                                                [](Component* c) { return c != nullptr; }));
    std::erase(pending_start_, nullptr);
    pending_holes_ = 0;
}

void World::run_first_frames() {
    // The first pending_waiting_ components wait for a hidden object to be shown: unless something
    // was shown since, they need no look.
    if (pending_holes_) drop_pending_holes(pending_waiting_);
    size_t from = shown_since_first_frames_ ? 0 : pending_waiting_;
    // Cleared before the loop, so that an object shown by one of these hooks sets it again for the
    // next frame.
    shown_since_first_frames_ = false;
    // Components created by these hooks start on the next frame.
    size_t n = pending_start_.size();
    for (size_t i = from; i < n; ++i) {
        Component* c = pending_start_[i];
        if (!c || !c->object_->active_) continue;  // hidden ones wait until they are shown
        // The slot is emptied and started_ set before the hook, so a component removed by its own
        // hook needs no search here. Raising starts_ makes each_started() rebuild its lists with
        // the newcomer.
        pending_start_[i] = nullptr;
        ++pending_holes_;
        ++starts_;
        c->started_ = true;
        c->on_first_frame();
    }
    // What remains of the first n was hidden when looked at. With 5 entries, 3 started and 1 added
    // meanwhile, the sweep turns n from 5 into 2, so the next frame begins at the new one.
    pending_waiting_ = n;
    if (pending_holes_) drop_pending_holes(pending_waiting_);
}

void World::compact_registry() {
    // Sweeps once at least 256 holes fill half the registry or more: 300 in 1000 slots stay, 300
    // in 600 go. Order is kept but indices shift, so the components and hook lists get new ones.
    if (registry_holes_ < 256 || registry_holes_ * 2 < registry_.size()) return;
    std::erase(registry_, nullptr);
    for (size_t i = 0; i < registry_.size(); ++i) registry_[i]->registry_index_ = static_cast<uint32_t>(i);
    registry_holes_ = 0;
    rebuild_hook_lists();
}

// ---- the frame -------------------------------------------------------------------------------

void World::run_physics() {
    time_.accumulator += time_.frame_delta;
    int steps = 0;
    while (time_.accumulator + kStepSlack >= Time::physics_step && steps < kMaxPhysicsStepsPerFrame) {
        time_.accumulator -= Time::physics_step;
        ++steps;
        ++time_.physics_steps;
        time_.in_physics_step = true;
        scheduler_.begin_physics_step();
        // Hooks act before agents and bodies move, contacts are dispatched after the move, and
        // routines waiting on the step resume last.
        each_started(0, [](Component* c) { c->on_physics_step(); });
        navigation_->step_agents(Time::physics_step);
        physics_->step(Time::physics_step);
        physics_->dispatch_contacts();
        scheduler_.resume_physics_step();
        time_.in_physics_step = false;
    }
    // At the cap the remainder is dropped, not carried over, so slow frames cannot build up a
    // backlog.
    if (steps == kMaxPhysicsStepsPerFrame) time_.accumulator = 0;
}

void World::frame(double real_delta) {
    if (frame_hook_) frame_hook_(real_delta);
    // Checked after the frame hook, which may have changed the value; negative and NaN times count
    // as zero.
    if (!(real_delta > 0)) real_delta = 0;
    in_frame_ = true;
    ++time_.frame;
    debug_.begin_frame();
    time_.real_delta = real_delta;
    time_.frame_delta = std::min(real_delta * time_.time_scale, kMaxPhysicsStepsPerFrame * Time::physics_step);
    time_.real_time += real_delta;
    time_.game_time += time_.frame_delta;
    scheduler_.begin_frame(time_.game_time, time_.real_time);
    audio_->update(time_.real_time);
    ads_->update(time_.real_time);

    input_.dispatch(roots_);                               // (1)
    run_first_frames();                                    // (2)
    run_physics();                                         // (3)
    each_started(1, [](Component* c) { c->on_frame(); });  // (4)
    scheduler_.resume_frame_waits();
    each_started(2, [](Component* c) { c->on_late_frame(); });  // (5)
    if (draw_) draw_();                                         // (6)
    scheduler_.resume_end_of_frame();                           // (7)
    navigation_->apply_refreshes();                             // (8)
    if (settings_) settings_->flush();                          // writes another copy of the game held up land now
    // Compaction comes last, so it sweeps the holes that removals and the switch leave, when no
    // hook pass of this frame is walking the registry.
    flush_destroys();
    apply_scene_switch();
    compact_registry();
    in_frame_ = false;
}

void World::flush_destroys() {
    // One at a time from the front: removing an object takes its queued descendants out of the
    // queue (object_gone), and removals may queue more.
    while (!destroy_queue_.empty()) {
        SceneObject* obj = destroy_queue_.front();
        destroy_queue_.erase(destroy_queue_.begin());
        // The entry has left the queue, so object_gone() need not search for it; destroyed_ makes
        // destroy() ignore the object during teardown.
        obj->destroy_queued_ = false;
        obj->destroyed_ = true;
        obj->stop_routines_below();
        std::unique_ptr<SceneObject> owned = obj->parent() ? obj->parent()->detach_child(obj) : take_root(obj);
        owned.reset();
    }
}

void World::switch_scene_now(const std::string& name) {
    const SceneManager::Builder* build = scenes_.builder(name);
    if (!build) {
        log_.error("no scene named \"" + name + "\"");
        if (scenes_.async_ && scenes_.async_->scene == name) scenes_.async_.reset();  // asked once, not every frame
        return;
    }
    // The old scene goes, but for the objects kept alive.
    std::vector<std::unique_ptr<SceneObject>> kept;
    // Routines of the outgoing roots stop before any of those objects is destroyed; kept roots
    // move over in their order.
    for (auto& r : roots_) {
        if (is_kept_alive(*r)) {
            kept.push_back(std::move(r));
        } else {
            r->destroyed_ = true;
            r->stop_routines_below();
        }
    }
    // By the time the old objects are destroyed, roots_ holds just the kept ones, so a lookup made
    // meanwhile does not walk the dying tree.
    std::vector<std::unique_ptr<SceneObject>> old;
    old.swap(roots_);
    roots_ = std::move(kept);
    old.clear();
    scenes_.active_ = name;
    if (scenes_.async_ && scenes_.async_->scene == name) {
        scenes_.async_->progress = 1;
        scenes_.async_->done = true;
        scenes_.async_.reset();
    }
    // The build closes before the event goes out, so listeners find the new scene's shown
    // components created.
    begin_build();
    (*build)(*this);
    end_build();
    events_.emit("scene", {{"name", name}});
    if (scene_listener_) scene_listener_(name);
}

void World::apply_scene_switch() {
    // Fed with real time, so the wait goes on at time scale 0; an empty name means no switch is
    // due.
    std::string next = scenes_.advance(time_.real_delta);
    if (!next.empty()) switch_scene_now(next);
}

}  // namespace engine
