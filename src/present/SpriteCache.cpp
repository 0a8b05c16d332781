#include "present/SpriteCache.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/asset_error.hpp"
#include "engine/log.hpp"

namespace present {

namespace {

constexpr int smallest_size = 8;

SDL_Surface* surface_from_memory(const std::string& data, bool svg, int size) {
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = svg ? IMG_LoadSizedSVG_RW(rw, size, size) : IMG_Load_RW(rw, 0);
    SDL_RWclose(rw);
    return s;
}

}  // namespace

SpriteCache::SpriteCache(SDL_Renderer* renderer, std::vector<std::string> asset_roots, engine::Log& log)
    : renderer_(renderer), resources_(std::move(asset_roots)), log_(log) {
    IMG_Init(IMG_INIT_PNG);
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0)
        max_size_ = std::min({max_size_, info.max_texture_width, info.max_texture_height});
}

SpriteCache::~SpriteCache() {
    for (auto& [name, e] : entries_)
        for (auto& [size, t] : e.sizes) SDL_DestroyTexture(t.texture);
}

// Steps of 8, 12, 16, 24, 32, 48, ...: never more than half again the size drawn.
int SpriteCache::bucket(float pixels) {
    int size = smallest_size;
    while (size < pixels && size < 8192) size = (size & (size - 1)) == 0 ? size + size / 2 : size / 3 * 4;
    return size;
}

size_t SpriteCache::texture_count() const {
    size_t n = 0;
    for (auto& [name, e] : entries_) n += e.sizes.size();
    return n;
}

SpriteCache::Entry& SpriteCache::entry(const std::string& name) {
    auto it = entries_.find(name);
    if (it != entries_.end()) return it->second;
    Entry& e = entries_[name];
    read(name, e);
    return e;
}

void SpriteCache::read(const std::string& name, Entry& e) const {
    std::string base = "sprites/" + name;
    if (auto p = resources_.find_asset(base + ".svg")) {
        e.path = *p;
        e.svg = true;
    } else if (auto q = resources_.find_asset(base + ".png")) {
        e.path = *q;
    } else {
        e.error = "sprite '" + name + "': no file " + base + ".svg (nor .png) in the asset folders";
        return;
    }
    try {
        e.data = engine::Resources::read_file(e.path);
    } catch (const engine::AssetError& x) {
        e.error = "sprite '" + name + "': " + x.what();
    }
}

SDL_Surface* SpriteCache::rasterise(const Entry& e, int size) const { return surface_from_memory(e.data, e.svg, size); }

const SpriteTexture* SpriteCache::make(Entry& e, int size) {
    SDL_Surface* s = rasterise(e, size);
    if (!s) {
        e.error = e.path + ": not a picture that can be drawn (" + IMG_GetError() + ")";
        return nullptr;
    }
    SpriteTexture t{SDL_CreateTextureFromSurface(renderer_, s), s->w, s->h};
    SDL_FreeSurface(s);
    if (!t.texture) {
        e.error = e.path + ": cannot make a texture (" + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    return &(e.sizes[size] = t);
}

const SpriteTexture* SpriteCache::get(const std::string& name, float pixels) {
    Entry& e = entry(name);
    int size = e.svg ? std::min(bucket(pixels), max_size_) : 0;
    const SpriteTexture* t = nullptr;
    if (e.error.empty()) {
        auto it = e.sizes.find(size);
        t = it != e.sizes.end() ? &it->second : make(e, size);
    }
    if (!t && !e.logged) {
        e.logged = true;
        log_.error(e.error);
    }
    return t;
}

bool SpriteCache::check(const std::string& name, std::string& error) {
    Entry& e = entry(name);
    if (e.error.empty() && e.sizes.empty()) make(e, smallest_size * 4);
    error = e.error;
    return e.error.empty();
}

SDL_Surface* SpriteCache::load_surface(const std::string& path, int size, std::string& error) {
    try {
        std::string data = engine::Resources::read_file(path);
        bool svg = path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
        if (SDL_Surface* s = surface_from_memory(data, svg, size)) return s;
        error = path + ": not a picture that can be drawn (" + IMG_GetError() + ")";
    } catch (const engine::AssetError& x) {
        error = x.what();
    }
    return nullptr;
}

}  // namespace present
