#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class World;

// The state of a background scene load, shared with whoever started it.
struct SceneLoad {
    std::string scene;
    // Rises to 0.9f over the load time and stops there, never above, while activation is held:
    // "progress >= 0.9f" is the loaded check.
    float progress = 0;
    bool allow_activation = true;  // false holds the switch once loading is done
    bool done = false;             // the new scene is active
};

// Builders of the game's scenes by name, and the pending switch between them.
class SceneManager {
public:
    using Builder = std::function<void(World&)>;

    void register_builder(const std::string& name, Builder builder) { builders_[name] = std::move(builder); }
    bool has(const std::string& name) const { return builders_.count(name) != 0; }
    // Replaces the scene at the end of this frame; persistent objects survive.
    void load(const std::string& name);
    // Loads in the background over the load time (real seconds); the switch, at the end of a frame,
    // waits for allow_activation.
    std::shared_ptr<SceneLoad> load_async(const std::string& name);
    const std::string& active_name() const { return active_; }

    // Time a background load takes, in real seconds, before it can be activated.
    void set_load_seconds(double s) { load_seconds_ = s; }

private:
    friend class World;
    // Advances loads; returns the scene to switch to now, or empty.
    std::string advance(double real_delta);
    const Builder* builder(const std::string& name) const;

    std::map<std::string, Builder> builders_;
    std::string active_;
    std::string pending_;
    std::shared_ptr<SceneLoad> async_;
    double load_seconds_ = 0.5;
};

}  // namespace engine
