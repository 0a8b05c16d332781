#include "engine/input.hpp"

#include <algorithm>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"

namespace engine {

namespace {

struct CanvasRef {
    int order;
    size_t seq;
    SceneObject* root;
};

void collect_canvases(SceneObject* obj, std::vector<CanvasRef>& out) {
    if (!obj->active()) return;
    if (auto* c = obj->get_component<Canvas>()) out.push_back({c->sort_order, out.size(), obj});
    for (auto& ch : obj->children()) collect_canvases(ch.get(), out);
}

// Depth first in drawing order: a later sibling is drawn, and hit, over an earlier one. Nested
// canvases are left to their own turn.
void hit_below(SceneObject* obj, vec2 p, Widget*& best, bool canvas_root) {
    if (!obj->active()) return;
    if (!canvas_root && obj->get_component<Canvas>()) return;
    for (auto& c : obj->components()) {
        auto* w = dynamic_cast<Widget*>(c.get());
        if (w && w->catches_pointer && w->screen_rect().contains(p)) best = w;
    }
    for (auto& ch : obj->children()) hit_below(ch.get(), p, best, false);
}

}  // namespace

Widget* Input::hit(const std::vector<SceneObject*>& roots, vec2 position) {
    std::vector<CanvasRef> canvases;
    for (auto* r : roots) collect_canvases(r, canvases);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasRef& a, const CanvasRef& b) { return a.order < b.order; });
    Widget* best = nullptr;
    for (auto& c : canvases) hit_below(c.root, position, best, true);
    return best;
}

Widget* Input::hit(const std::vector<std::unique_ptr<SceneObject>>& roots, vec2 position) {
    std::vector<SceneObject*> plain;
    plain.reserve(roots.size());
    for (auto& r : roots) plain.push_back(r.get());
    return hit(plain, position);
}

Widget* Input::captured(int pointer) const {
    auto it = capture_.find(pointer);
    return it == capture_.end() ? nullptr : it->second;
}

bool Input::held(const Widget* w) const {
    return std::any_of(capture_.begin(), capture_.end(), [w](auto& c) { return c.second == w; });
}

void Input::forget(const Widget* w) {
    for (auto it = capture_.begin(); it != capture_.end();) it = it->second == w ? capture_.erase(it) : std::next(it);
}

void Input::dispatch(const std::vector<std::unique_ptr<SceneObject>>& roots) {
    pressed_.clear();
    for (auto& k : queued_keys_) {
        if (k.down) {
            if (!held_.count(k.name)) pressed_.insert(k.name);
            held_.insert(k.name);
        } else {
            held_.erase(k.name);
        }
    }
    queued_keys_.clear();
    auto events = std::move(queued_pointers_);
    queued_pointers_.clear();
    for (auto& e : events) route(roots, e);
}

void Input::route(const std::vector<std::unique_ptr<SceneObject>>& roots, const PointerEvent& e) {
    switch (e.phase) {
        case PointerPhase::down: {
            // A press whose release was lost lets go of its widget first, outside, so nothing clicks.
            if (Widget* old = captured(e.id)) {
                capture_.erase(e.id);
                old->pointer_up(e.position, false);
            }
            Widget* w = hit(roots, e.position);
            // A widget follows one pointer at a time: a second finger on the joystick already held, or on
            // a button already pressed, would move or release it under the first one.
            if (!w || held(w)) return;
            capture_[e.id] = w;
            w->pointer_down(e.position);
            break;
        }
        case PointerPhase::move: {
            Widget* w = captured(e.id);
            if (w && w->shown()) w->pointer_drag(e.position);
            break;
        }
        case PointerPhase::up: {
            Widget* w = captured(e.id);
            capture_.erase(e.id);
            if (!w) return;
            bool inside = w->shown() && w->screen_rect().contains(e.position);
            w->pointer_up(e.position, inside);
            break;
        }
    }
}

}  // namespace engine
