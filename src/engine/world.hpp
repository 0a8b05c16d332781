#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/console.hpp"
#include "engine/debug_draw.hpp"
#include "engine/device.hpp"
#include "engine/events.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/object_template.hpp"
#include "engine/scene_manager.hpp"
#include "engine/scheduler.hpp"
#include "engine/time.hpp"

namespace engine {

class SceneObject;
class Component;
class SettingsStore;
class Resources;
class Physics;
class Navigation;
class AudioBackend;
class AdService;
class Camera;
class Random;

// Everything a running game has: the object tree, the clocks, the routines and the services.
// One frame runs in a fixed order (see frame()).
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Services.
    Time& time() { return time_; }
    const Time& time() const { return time_; }
    Scheduler& scheduler() { return scheduler_; }
    Log& log() { return log_; }
    // The run's seeded generator (engine/random.hpp).
    Random& random() { return *random_; }
    Events& events() { return events_; }
    Device& device() { return device_; }
    DebugDraw& debug() { return debug_; }
    const DebugDraw& debug() const { return debug_; }
    Input& input() { return input_; }
    Console& console() { return console_; }
    SceneManager& scenes() { return scenes_; }
    Physics& physics() { return *physics_; }
    Navigation& navigation() { return *navigation_; }
    SettingsStore& settings();
    void set_settings(std::unique_ptr<SettingsStore> store);
    Resources& resources();
    void set_resources(std::unique_ptr<Resources> resources);
    AudioBackend& audio();
    void set_audio(std::unique_ptr<AudioBackend> audio);
    AdService& ads();
    void set_ads(std::unique_ptr<AdService> ads);

    void set_time_scale(double scale);
    double time_scale() const { return time_.time_scale; }

    // Objects.
    SceneObject& create_object(std::string name, SceneObject* parent = nullptr);
    SceneObject& instantiate(const ObjectTemplate& t, SceneObject* parent = nullptr);
    // Removes the object and its descendants at the end of the frame.
    void destroy(SceneObject& obj);
    // Keeps a root object alive across scene switches.
    void keep_alive(SceneObject& obj);
    bool is_kept_alive(const SceneObject& obj) const;
    // The first shown object with this name, or a shown object at this path ("a/b/c").
    SceneObject* find(std::string_view name_or_path) const;
    // Every shown object with this name.
    std::vector<SceneObject*> find_all(std::string_view name) const;
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

    // Builds objects with their components created together once the build ends, so that
    // on_create sees the whole tree.
    void begin_build();
    void end_build();

    // The camera that shows the world (the last one registered as main).
    Camera* main_camera() const { return main_camera_; }
    void set_main_camera(Camera* camera) { main_camera_ = camera; }

    // Runs one frame of `real_delta` seconds of real time (a frame counts at most 16 physics steps of
    // game time, so a stalled frame never runs the game ahead of its physics):
    // (1) input, (2) first-frame hooks, (3) physics steps, (4) frame hooks and frame/second waits,
    // (5) late-frame hooks, (6) drawing, (7) end-of-frame waits, (8) navigation refreshes, the settings
    // writes kept from earlier frames, removals, scene switches.
    void frame(double real_delta);
    void set_draw(std::function<void()> draw) { draw_ = std::move(draw); }
    // Called first thing in every frame with its real time, which it may change: a replay runs the
    // recorded frame times, a recorder notes them. Empty removes it.
    void set_frame_hook(std::function<void(double& real_delta)> hook) { frame_hook_ = std::move(hook); }
    // Whether a frame is running now (input handed in between frames belongs to the next one).
    bool in_frame() const { return in_frame_; }
    // Called after every scene switch with the new scene's name.
    void set_scene_listener(std::function<void(const std::string&)> f) { scene_listener_ = std::move(f); }
    // Switches at once (used at start-up before the first frame).
    void switch_scene_now(const std::string& name);

    // Component registry (engine internal).
    void register_component(Component* c);
    void unregister_component(Component* c);
    void object_shown(SceneObject& obj);
    void object_gone(SceneObject& obj);
    // Counts the objects shown or hidden, so that what follows many hidden objects (the physics'
    // disabled bodies) looks at them again only after a change; `hooks` are the per-frame hooks
    // of the components whose objects flipped, whose passes must look again too.
    void note_shown_or_hidden(uint8_t hooks) {
        ++shown_or_hidden_;
        hooks_changed(hooks);
    }
    uint64_t shown_or_hidden() const { return shown_or_hidden_; }
    uint64_t next_object_id() { return ++object_ids_; }
    std::unique_ptr<SceneObject> take_root(SceneObject* obj);
    void adopt_root(std::unique_ptr<SceneObject> obj);
    size_t component_count() const { return live_components_; }

private:
    void create_pending(SceneObject& obj);
    void run_first_frames();
    void drop_pending_holes(size_t& waiting);
    void run_physics();
    // Calls a per-frame hook of every started component of a shown object, in registry order.
    template <class F>
    void each_started(int hook, F&& f);
    void rebuild_hook_lists();
    void flush_destroys();
    void apply_scene_switch();
    void compact_registry();

    Time time_;
    Log log_;
    Scheduler scheduler_{&log_};
    std::unique_ptr<Random> random_;  // held apart: <random> is a heavy header for every file
    Events events_;
    Device device_;
    DebugDraw debug_;
    Input input_;
    Console console_;
    SceneManager scenes_;
    std::unique_ptr<Physics> physics_;
    std::unique_ptr<Navigation> navigation_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<Resources> resources_;
    std::unique_ptr<AudioBackend> audio_;
    std::unique_ptr<AdService> ads_;

    std::vector<std::unique_ptr<SceneObject>> roots_;
    std::vector<SceneObject*> destroy_queue_;
    std::vector<Component*> registry_;
    // Per hook (physics step, frame, late frame): the registry indices of the components that
    // have it, in registry order, and those of them started on shown objects, as of the hook's
    // change count and the starts when last looked at. Until either moves, every one listed live
    // is still registered, started and shown.
    static constexpr int hook_count = 3;
    struct Live {
        Component* component;
        uint32_t index;
    };
    struct HookList {
        std::vector<uint32_t> all;
        std::vector<Live> live;
        uint64_t live_changes = ~uint64_t{0};
        uint64_t live_starts = ~uint64_t{0};
    };
    HookList hooks_[hook_count];
    // Per hook: counts every showing or hiding of an object with a component that has it, and
    // every such component gone.
    uint64_t hook_changes_[hook_count] = {};
    void hooks_changed(uint8_t hooks) {
        for (int h = 0; h < hook_count; ++h) hook_changes_[h] += (hooks >> h) & 1u;
    }
    uint64_t starts_ = 0;  // components started so far
    // Hooks that components of a type leave as the base's: all components of a type share them,
    // so those of hidden objects need not wait to be called to leave the lists.
    std::vector<Component*> pending_start_;
    size_t pending_waiting_ = 0;  // the first ones, hidden when last looked at
    size_t pending_holes_ = 0;    // entries emptied since the last sweep
    bool shown_since_first_frames_ = false;
    size_t live_components_ = 0;
    size_t registry_holes_ = 0;
    int build_depth_ = 0;
    size_t build_from_ = 0;                     // registry size when the outermost build began
    std::vector<SceneObject*> shown_in_build_;  // older objects shown while building
    Camera* main_camera_ = nullptr;
    std::function<void()> draw_;
    std::function<void(double&)> frame_hook_;
    bool in_frame_ = false;
    std::function<void(const std::string&)> scene_listener_;
    uint64_t object_ids_ = 0;
    uint64_t shown_or_hidden_ = 0;
};

}  // namespace engine
