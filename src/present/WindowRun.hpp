#pragma once
#include <functional>
#include <string>

namespace engine {
class World;
}

namespace present {

struct WindowOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;  // desktop fullscreen; F11 toggles it
    // Called before each frame with the real time the frame starts at (scripts, the autoplay bot).
    std::function<void(double real_time)> before_frame;
    // Called once, when the window is open and before the first frame: what must be settled before
    // anything is shown (the start-up check of the game's data, which throws on a fault).
    std::function<void()> before_first_frame;
    // Called once, after the first frame is on screen: work that would only delay it (the sound device).
    std::function<void()> after_first_frame;
    // Called when the window loses the focus (the game pauses itself).
    std::function<void()> on_focus_lost;
    std::function<void()> on_focus_gained;
    // Saves what the window shows once the real time reaches screenshot_at; empty: never.
    std::string screenshot_path;
    double screenshot_at = 0;
    // Frames a second, paced by the clock; 0: the display's (vsync), else 60.
    int fps = 0;
    // Watching a replay: the window's mouse, keys and pads do not reach the game.
    bool input_off = false;
    // Writes what the frames cost (see FrameStats) to this file at the end; empty: never.
    std::string frame_stats_path;
};

// Plays the world in a resizable window titled "Barnguard" until the game quits or the window is
// closed: events, input, one frame of real time (at most 0.1 s), drawing in the frame's drawing
// phase, presenting. The first frame's pictures are rasterised while the window opens. Returns the
// exit status (non-zero with a message when no window opens).
int run_window(engine::World& world, const WindowOptions& options);

#ifdef __EMSCRIPTEN__
// The same in a browser page, whose frame callback (paced by the display) runs the frames: returns
// at once, and calls on_end with the exit status when the game quits. A tab sent to the background
// counts as a lost focus. The world must outlive the run.
void start_page_run(engine::World& world, WindowOptions options, std::function<void(int status)> on_end);
#endif

}  // namespace present
