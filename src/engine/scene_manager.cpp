/*
 * Keeps at most one requested scene switch, immediate or in the background: asking for either kind
 * drops the other. The world polls advance, which names the scene to enter once it is due.
 */
#include "engine/scene_manager.hpp"

#include <algorithm>
#include <utility>

namespace engine {

namespace {
constexpr float kLoaded = 0.9f;  // where a held load stops
}  // namespace

void SceneManager::load(const std::string& name) {
    pending_ = name;
    async_.reset();
}

std::shared_ptr<SceneLoad> SceneManager::load_async(const std::string& name) {
    async_ = std::make_shared<SceneLoad>();
    async_->scene = name;
    pending_.clear();
    return async_;
}

std::string SceneManager::advance(double real_delta) {
    if (!pending_.empty()) return std::exchange(pending_, std::string());
    if (!async_) return {};
    SceneLoad& l = *async_;
    // With the default 0.5 seconds, a call with 0.1 adds 0.18; a load time of zero or less
    // finishes in one call.
    float step = load_seconds_ > 0 ? static_cast<float>(real_delta / load_seconds_) * kLoaded : kLoaded;
    l.progress = std::min(kLoaded, l.progress + step);
    if (l.progress < kLoaded || !l.allow_activation) return {};
    return l.scene;
}

const SceneManager::Builder* SceneManager::builder(const std::string& name) const {
    auto it = builders_.find(name);
    return it == builders_.end() ? nullptr : &it->second;
}

}  // namespace engine
