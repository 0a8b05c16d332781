#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/resources.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {
class Log;
}

namespace present {

// A sprite as a texture, rasterised for one size on screen.
struct SpriteTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
};

// Sprites by name ("wolf_lv1" is sprites/wolf_lv1.svg, or .png) as textures of one renderer. The
// art is vector, so it is rasterised at the size it is drawn at; sizes are rounded up to a few
// steps so that a sprite shown at many sizes keeps only a handful of textures.
class SpriteCache {
public:
    SpriteCache(SDL_Renderer* renderer, std::vector<std::string> asset_roots, engine::Log& log);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The sprite with its larger side at least `pixels` long (PNGs at their own size); nullptr
    // when it is missing or broken, which is logged once per sprite.
    const SpriteTexture* get(const std::string& name, float pixels);
    // Whether the sprite can be drawn; otherwise a message naming its file and the fault.
    bool check(const std::string& name, std::string& error);

    // The size a sprite shown `pixels` large is rasterised at.
    static int bucket(float pixels);
    size_t texture_count() const;

    // A sprite file rasterised to a surface (the window icon); nullptr with a message on failure.
    static SDL_Surface* load_surface(const std::string& path, int size, std::string& error);

private:
    struct Entry {
        std::string path;
        std::string data;
        bool svg = false;
        bool logged = false;
        std::string error;
        std::map<int, SpriteTexture> sizes;
    };
    Entry& entry(const std::string& name);
    void read(const std::string& name, Entry& e) const;
    const SpriteTexture* make(Entry& e, int size);
    SDL_Surface* rasterise(const Entry& e, int size) const;

    SDL_Renderer* renderer_;
    engine::Resources resources_;
    engine::Log& log_;
    int max_size_ = 4096;
    std::map<std::string, Entry> entries_;
};

}  // namespace present
