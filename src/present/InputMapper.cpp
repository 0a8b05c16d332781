/*
 * Turns SDL events into key and pointer pushes for the engine, and remembers what outlasts a
 * single event: the held key names, the mouse button, the fingers' ids, the stick and the open
 * controllers. handle() sorts the events. Keyboard and gamepad buttons meet in key(), while mouse
 * and fingers pass through to_canvas() and meet in pointer(). update() then makes the move axis
 * out of the held names and the stick, so it has to follow the frame's events. The window size
 * must be set before pointer events are handled, since their conversion depends on it.
 */
#include "present/InputMapper.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input.hpp"
#include "present/Letterbox.hpp"

namespace present {

namespace {

constexpr int mouse_pointer = 0;  // fingers take the ids after it

// A Sint16 reaches -32768, which divided by 32767 falls just below -1; the clamp brings it back.
float stick_value(Sint16 v) { return std::clamp(v / 32767.0f, -1.0f, 1.0f); }

}  // namespace

InputMapper::~InputMapper() {
    for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
}

void InputMapper::set_window_size(int width, int height) {
    width_ = width;
    height_ = height;
}

engine::vec2 InputMapper::to_canvas(float x, float y) const { return Letterbox(width_, height_).to_canvas({x, y}); }

std::string InputMapper::key_name(SDL_Keycode k) {
    // SDL's codes for these keys are their ASCII values, so the cast alone gives "a" or "7".
    if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) return std::string(1, static_cast<char>(k));
    if (k >= SDLK_F1 && k <= SDLK_F12) return "f" + std::to_string(k - SDLK_F1 + 1);
    switch (k) {
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        case SDLK_SPACE: return "space";
        case SDLK_TAB: return "tab";
        case SDLK_ESCAPE: return "escape";
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return "return";
        case SDLK_BACKSPACE: return "backspace";
        case SDLK_BACKQUOTE: return "grave";
        case SDLK_MINUS: return "minus";
        case SDLK_PERIOD: return "period";
        default: return "";
    }
}

void InputMapper::key(const std::string& name, bool down, engine::Input& input) {
    // Keys without a name stop here, so they neither enter held_ nor reach the engine.
    if (name.empty()) return;
    if (down) held_.insert(name);
    else held_.erase(name);
    input.push_key(name, down);
}

void InputMapper::pointer(int phase, int id, engine::vec2 canvas, engine::Input& input) {
    input.push_pointer({static_cast<engine::PointerPhase>(phase), id, canvas});
}

void InputMapper::handle(const SDL_Event& e, engine::Input& input) {
    using engine::PointerPhase;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The system's key repeats are dropped, so holding a key pushes one down event.
            if (!e.key.repeat) key(key_name(e.key.keysym.sym), e.type == SDL_KEYDOWN, input);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as fingers too; their copies as mouse clicks are left out.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Only a change of state passes: a second down, or an up with no down before it, is
            // ignored.
            if (down == mouse_down_) break;
            mouse_down_ = down;
            pointer(static_cast<int>(down ? PointerPhase::down : PointerPhase::up), mouse_pointer,
                    to_canvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), input);
            break;
        }
        case SDL_MOUSEMOTION:
            // The mouse moves the pointer only while its left button is held, as a finger does;
            // hovering sends nothing.
            if (e.motion.which != SDL_TOUCH_MOUSEID && mouse_down_)
                pointer(static_cast<int>(PointerPhase::move), mouse_pointer,
                        to_canvas(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)), input);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: finger(e.tfinger, input); break;
        case SDL_CONTROLLERDEVICEADDED: controller_added(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: controller_removed(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: button(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, input); break;
        case SDL_CONTROLLERAXISMOTION:
            // Each event carries one axis, so the other half of stick_ keeps its last value.
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) stick_.x = stick_value(e.caxis.value);
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                stick_.y = -stick_value(e.caxis.value);  // SDL's y points down
            break;
        default: break;
    }
}

// Finger coordinates are fractions of the window.
void InputMapper::finger(const SDL_TouchFingerEvent& f, engine::Input& input) {
    using engine::PointerPhase;
    engine::vec2 at = to_canvas(f.x * width_, f.y * height_);
    auto it = fingers_.find(f.fingerId);
    if (f.type == SDL_FINGERDOWN) {
        if (it != fingers_.end()) return;
        // With ids 1 and 3 taken, a new finger gets 2.
        int id = mouse_pointer + 1;  // the lowest id no finger holds
        while (std::any_of(fingers_.begin(), fingers_.end(), [&](auto& p) { return p.second == id; })) ++id;
        fingers_[f.fingerId] = id;
        return pointer(static_cast<int>(PointerPhase::down), id, at, input);
    }
    // A move or lift of a finger whose touch was never recorded has no id to report under.
    if (it == fingers_.end()) return;
    // Copied before the erase below, which invalidates the iterator.
    int id = it->second;
    if (f.type == SDL_FINGERUP) fingers_.erase(it);
    pointer(static_cast<int>(f.type == SDL_FINGERUP ? PointerPhase::up : PointerPhase::move), id, at, input);
}

// SDL gives a device index when a controller is added but an instance id when it is removed, so
// the map is keyed by the instance id.
void InputMapper::controller_added(int device) {
    if (!SDL_IsGameController(device)) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(device))
        controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = c;
}

void InputMapper::controller_removed(SDL_JoystickID id) {
    auto it = controllers_.find(id);
    if (it == controllers_.end()) return;
    SDL_GameControllerClose(it->second);
    controllers_.erase(it);
    // stick_ otherwise changes only on axis events, so the last push could go on steering after
    // the controller is gone.
    stick_ = {};
}

// Buttons are passed on as key names, so the d-pad lands in held_ and steers through update() just
// as the arrow keys do.
void InputMapper::button(Uint8 b, bool down, engine::Input& input) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return key("space", down, input);
        case SDL_CONTROLLER_BUTTON_START: return key("escape", down, input);
        case SDL_CONTROLLER_BUTTON_B: return key("escape", down, input);  // back: closes the top panel
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return key("tab", down, input);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return key("left", down, input);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return key("right", down, input);
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return key("up", down, input);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return key("down", down, input);
        default: return;
    }
}

void InputMapper::update(engine::Input& input) const {
    // Past the dead zone the stick overrides the keys. A partial push keeps its length for slower
    // movement, while a corner such as (0.8, 0.8), about 1.13 long, is cut back to 1.
    if (stick_.length() > stick_dead_zone) {
        input.set_move_axis(stick_.length() > 1 ? stick_.normalized() : stick_);
        return;
    }
    auto on = [&](const char* a, const char* b) { return held_.count(a) || held_.count(b) ? 1.0f : 0.0f; };
    // Opposite keys cancel out, and right with up gives (1, 1), normalised to about (0.71, 0.71)
    // so that diagonals are no faster.
    engine::vec2 keys{on("right", "d") - on("left", "a"), on("up", "w") - on("down", "s")};
    input.set_move_axis(keys.normalized());
}

}  // namespace present
