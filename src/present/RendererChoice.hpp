#pragma once

struct SDL_Renderer;
struct SDL_Window;

namespace engine {
class Log;
}

namespace present {

// The renderer for the window: the graphics card's (OpenGL, vsync) when there is one; SDL's own
// software renderer when OpenGL could only draw on the CPU (Mesa's llvmpipe under Xvfb, or a
// machine without a graphics driver). Both draw the same pictures, the headless screenshots are
// drawn by the software one, and it needs no shader compiler in memory (some 100 MB less).
// SDL_RENDER_DRIVER still picks a driver by hand. The choice is logged.
SDL_Renderer* make_window_renderer(SDL_Window* window, engine::Log& log);

// Whether `renderer` is SDL's software one (with target textures, when `with_targets`): where the
// kept copies and hand-drawn fans pay, since every blended pixel costs the CPU.
bool is_software_renderer(SDL_Renderer* renderer, bool with_targets = false);

}  // namespace present
