#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include <SDL.h>

#include "engine/math.hpp"

namespace engine {
class Input;
}

namespace present {

// Turns SDL events into the engine's input: the mouse and fingers into pointer events in canvas
// pixels (through the letterbox, origin bottom left), keys into names ("left", "space", "f11",
// "grave", ...), and arrows, WASD, the d-pad and a gamepad's left stick into the move axis. The
// gamepad's A is "space", Start is "escape", the right shoulder is "tab".
class InputMapper {
public:
    static constexpr float stick_dead_zone = 0.25f;

    InputMapper() = default;
    ~InputMapper();
    InputMapper(const InputMapper&) = delete;
    InputMapper& operator=(const InputMapper&) = delete;

    // The window's size in the units of its mouse events.
    void set_window_size(int width, int height);
    // A window point (mouse) to a canvas point.
    engine::vec2 to_canvas(float x, float y) const;

    void handle(const SDL_Event& e, engine::Input& input);
    // Sets the move axis from the keys and sticks held now; once a frame after the events.
    void update(engine::Input& input) const;

    // The engine's name of a key, or "" for keys the game has no use for.
    static std::string key_name(SDL_Keycode key);

private:
    void key(const std::string& name, bool down, engine::Input& input);
    void pointer(int phase, int id, engine::vec2 canvas, engine::Input& input);
    void finger(const SDL_TouchFingerEvent& f, engine::Input& input);
    void controller_added(int device);
    void controller_removed(SDL_JoystickID id);
    void button(Uint8 button, bool down, engine::Input& input);

    int width_ = 1280, height_ = 720;
    bool mouse_down_ = false;
    std::map<SDL_FingerID, int> fingers_;  // finger -> pointer id
    std::set<std::string> held_;
    engine::vec2 stick_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

}  // namespace present
