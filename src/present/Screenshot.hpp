#pragma once
#include <string>

struct SDL_Renderer;

namespace engine {
class World;
}

namespace present {

// Draws the world as the window would show it, on a 1280 x 720 image in memory, and saves it as a
// PNG. Needs no window, no display and no video driver.
bool save_screenshot(engine::World& world, const std::string& png_path, std::string& error);

// Saves an area of what a renderer has drawn (before it is presented) as a PNG.
bool save_renderer_area(SDL_Renderer* renderer, int x, int y, int width, int height, const std::string& png_path,
                        std::string& error);

}  // namespace present
