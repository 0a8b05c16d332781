#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math.hpp"

namespace engine {

class Widget;
class SceneObject;

enum class PointerPhase { down, move, up };

// A finger or the mouse, in canvas pixels with the origin at the bottom left (y up).
struct PointerEvent {
    PointerPhase phase;
    int id = 0;
    vec2 position;
};

// Hears every input as it is handed to the engine (the replay recorder).
class InputListener {
public:
    virtual ~InputListener() = default;
    virtual void on_pointer(const PointerEvent& e) = 0;
    virtual void on_key(const std::string& name, bool down) = 0;
    virtual void on_move_axis(vec2 axis) = 0;
};

// Everything the player did since the last frame, handed to the world at the start of a frame.
// Pointer events are routed to the top-most shown widget under the pointer.
class Input {
public:
    void push_pointer(PointerEvent e) {
        if (listener_) listener_->on_pointer(e);
        queued_pointers_.push_back(e);
    }
    void push_key(const std::string& name, bool down) {
        if (listener_) listener_->on_key(name, down);
        queued_keys_.push_back({name, down});
    }
    // At most one listener; null removes it.
    void set_listener(InputListener* l) { listener_ = l; }
    InputListener* listener() const { return listener_; }

    bool key_held(const std::string& name) const { return held_.count(name) != 0; }
    bool key_pressed(const std::string& name) const { return pressed_.count(name) != 0; }
    const std::set<std::string>& keys_pressed() const { return pressed_; }

    // A direction from the keyboard or a gamepad stick, length at most 1; the window run sets it.
    vec2 move_axis() const { return move_axis_; }
    void set_move_axis(vec2 v) {
        if (listener_ && (v.x != move_axis_.x || v.y != move_axis_.y)) listener_->on_move_axis(v);
        move_axis_ = v;
    }

    // The widget a pointer pressed and is dragging, if any.
    Widget* captured(int pointer) const;
    // Whether some pointer holds this widget.
    bool held(const Widget* w) const;
    void forget(const Widget* w);

    // Phase 1 of the frame: applies keys and routes pointers through the object tree. The tree is
    // read afresh for every pointer event, since a handler may change it.
    void dispatch(const std::vector<std::unique_ptr<SceneObject>>& roots);

    // The top-most shown widget that catches pointers at this canvas point: canvases by sort order
    // (equal orders in tree order), inside a canvas a child over its parent and a later sibling over
    // an earlier one. A canvas nested in another is sorted on its own.
    static Widget* hit(const std::vector<SceneObject*>& roots, vec2 position);
    static Widget* hit(const std::vector<std::unique_ptr<SceneObject>>& roots, vec2 position);

private:
    struct Key {
        std::string name;
        bool down;
    };
    void route(const std::vector<std::unique_ptr<SceneObject>>& roots, const PointerEvent& e);

    std::vector<PointerEvent> queued_pointers_;
    std::vector<Key> queued_keys_;
    std::set<std::string> held_, pressed_;
    std::map<int, Widget*> capture_;
    vec2 move_axis_;
    InputListener* listener_ = nullptr;
};

}  // namespace engine
