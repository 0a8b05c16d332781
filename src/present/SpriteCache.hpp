#pragma once
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL_rect.h>

#include "engine/resources.hpp"
#include "present/KeptFrames.hpp"

struct SDL_PixelFormat;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {
class Log;
}

namespace present {

// A sprite as a texture, rasterised for one size on screen. A sprite still waiting to be
// rasterised (see `defer`) has no texture and draws nothing.
struct SpriteTexture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    unsigned long long last_used = 0;  // the cache's frame count when it was last asked for
    unsigned long long picture = 0;    // names these pixels among all the cache has made
    // On the software renderer, a large picture with clear stretches (a glow along the screen's
    // edges) lists the parts that hold any ink; a copy at its own size blends those alone.
    std::vector<SDL_Rect> inked;
};

// A sprite's file read into memory: the picture to rasterise, or what is wrong with it.
struct SpriteFile {
    std::string path;
    std::string data;
    bool svg = false;
    std::string error;

    static SpriteFile read(const engine::Resources& resources, const std::string& name);
    // The picture at this size (PNGs at their own); nullptr with `error` set on failure. Safe to
    // call from several threads at once.
    SDL_Surface* rasterise(int size, std::string& error) const;
};

// A sprite's file and the size it is wanted at.
struct SpriteWanted {
    SpriteFile file;
    int size = 0;
};

class PicturesAhead;

// Keeps SDL's shared description of the rasterised pictures' pixel format alive while pictures are
// made on several threads, so that they only count references to it rather than make and free it.
class SurfaceFormatHold {
public:
    SurfaceFormatHold();
    ~SurfaceFormatHold();
    SurfaceFormatHold(const SurfaceFormatHold&) = delete;
    SurfaceFormatHold& operator=(const SurfaceFormatHold&) = delete;

private:
    SDL_PixelFormat* format_;
};

// Sprites by name ("wolf_lv1" is sprites/wolf_lv1.svg, or .png) as textures of one renderer. The
// art is vector, so it is rasterised at the size it is drawn at, in whole pixels; a scene keeps the
// sizes it has drawn while it lasts, and sizes of earlier scenes not drawn for a while are let go.
class SpriteCache {
public:
    // Frames a texture stays without being drawn (some seconds of play).
    static constexpr unsigned long long keep_frames = KeptFrames::keep_frames;
    // The size the start-up check rasterises every sprite at.
    static constexpr int check_size = 32;

    SpriteCache(SDL_Renderer* renderer, std::vector<std::string> asset_roots, engine::Log& log);
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The sprite with its larger side at least `pixels` long (PNGs at their own size); nullptr
    // when it is missing or broken, which is logged once per sprite.
    const SpriteTexture* get(const std::string& name, float pixels);
    // Whether the sprite can be drawn; otherwise a message naming its file and the fault.
    bool check(const std::string& name, std::string& error);

    // While deferring, a sprite not yet rasterised at the size asked comes back without a texture
    // and is noted; `rasterise_deferred` then makes all of them at once on worker threads (the
    // textures on this thread) and says whether there were any.
    void defer(bool on) { deferring_ = on; }
    bool deferring() const { return deferring_; }
    bool rasterise_deferred();
    // The sprites noted while deferring, handed over (not rasterised) and forgotten here.
    std::vector<SpriteWanted> take_deferred();
    // Pictures being made ahead (see PicturesAhead): the next `rasterise_deferred` takes those it
    // needs from them rather than rasterise them again, and lets the rest go.
    void adopt(std::unique_ptr<PicturesAhead> ahead);

    // A new scene begins: from now on the sizes it asks for are kept while it lasts.
    void new_scene() { scene_start_ = frame_; }
    // The scene has asked for everything it can show: the sizes it has not asked for are let go now.
    void let_go_unasked();
    // One frame has been drawn: sizes the scene has not asked for, and not for `keep_frames`
    // frames, are let go.
    void end_frame();

    // The size a sprite shown `pixels` large is rasterised at: its own, in whole pixels.
    static int bucket(float pixels);
    size_t texture_count() const;
    // Whether the sprite is held rasterised for this drawn size.
    bool holds(const std::string& name, float pixels) const;

    // A sprite file rasterised to a surface (the window icon); nullptr with a message on failure.
    static SDL_Surface* load_surface(const std::string& path, int size, std::string& error);

private:
    struct Entry {
        SpriteFile file;
        bool logged = false;
        std::map<int, SpriteTexture> sizes;
    };
    Entry& entry(const std::string& name);
    const SpriteTexture* upload(Entry& e, int size, SDL_Surface* s);
    const SpriteTexture* make(Entry& e, int size);
    template <class Unwanted>
    void let_go_where(Unwanted unwanted);

    SDL_Renderer* renderer_;
    engine::Resources resources_;
    engine::Log& log_;
    int max_size_ = 4096;
    bool software_ = false;  // SDL's software renderer
    std::map<std::string, Entry> entries_;
    bool deferring_ = false;
    std::vector<std::pair<Entry*, int>> deferred_;
    std::unique_ptr<PicturesAhead> ahead_;
    SpriteTexture waiting_;
    unsigned long long frame_ = 0;
    unsigned long long scene_start_ = 0;
    unsigned long long pictures_made_ = 0;
};

}  // namespace present
