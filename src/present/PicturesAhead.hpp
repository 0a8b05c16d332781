#pragma once
#include <string>
#include <thread>
#include <vector>

#include "present/SpriteCache.hpp"

struct SDL_Surface;

namespace engine {
class World;
}

namespace present {

// The pictures a world's next frame draws, rasterised on worker threads while the window opens, so
// that the first frame only turns them into textures. What the frame draws is found by drawing it
// once in memory for an output of the window's size with the sprites held back (SpriteCache::defer,
// Renderer::pictures_wanted); nothing of that drawing is kept, and the world is only read.
class PicturesAhead {
public:
    PicturesAhead(engine::World& world, int width, int height);
    ~PicturesAhead();
    PicturesAhead(const PicturesAhead&) = delete;
    PicturesAhead& operator=(const PicturesAhead&) = delete;

    // Waits for the pictures, then hands over the one made of this file at this size (the caller
    // frees it); nullptr when it was not wanted or could not be made.
    SDL_Surface* take(const std::string& path, int size);
    // The pictures being made, file and size.
    const std::vector<SpriteWanted>& wanted() const { return wanted_; }

private:
    void wait();

    std::vector<SpriteWanted> wanted_;
    std::vector<SDL_Surface*> made_;
    std::thread worker_;
};

}  // namespace present
