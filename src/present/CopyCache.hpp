#pragma once
#include <cstddef>
#include <map>
#include <tuple>

#include <SDL_rect.h>

#include "present/KeptFrames.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace present {

// Sprite copies that are scaled, mirrored or turned, kept ready on SDL's software renderer. That
// renderer makes such a copy's picture anew on every call (stretched, then flipped or turned with
// smoothing, into scratch pictures it allocates) and only then blends it onto the output. Here
// each picture is made once, by SDL itself, into a texture of its own, and every later frame blends
// that texture: the pixels SDL_RenderCopyExF gives, at the cost of a plain copy. A picture not
// drawn for a few seconds is let go.
class TintCache;

class CopyCache {
public:
    // Frames a picture stays without being drawn, and how often the cache looks for such pictures.
    static constexpr unsigned long long keep_frames = KeptFrames::keep_frames, sweep_every = KeptFrames::sweep_every;
    // Pictures made in one frame at most.
    static constexpr int makes_per_frame = 2;
    // The pixels the kept pictures may hold, about four screens: a picture drawn at a new size every
    // frame (a ring spreading out) would otherwise fill memory with copies never drawn again. Past
    // it the pictures drawn longest ago are let go first.
    static constexpr size_t max_pixels = 4 * 1280 * 720;

    // `tints`, when given, draws the kept pictures with their sprite's tint.
    explicit CopyCache(SDL_Renderer* renderer, TintCache* tints = nullptr);
    ~CopyCache();
    CopyCache(const CopyCache&) = delete;
    CopyCache& operator=(const CopyCache&) = delete;

    // Whether the renderer is SDL's software one, where this pays.
    bool useful() const { return useful_; }
    // Draws as SDL_RenderCopyExF(texture, src, dst, angle, centre, flip) would, with the texture's
    // colour and alpha modulation. `picture` names the texture's pixels while it lives (a texture
    // freed and another made at its address must not find the old one's copies). False when it
    // cannot (drawing into a texture, no texture made): then nothing is drawn.
    bool draw(unsigned long long picture, SDL_Texture* texture, const SDL_Rect& src, const SDL_FRect& dst, double angle,
              SDL_FPoint centre, int flip);
    // One frame has been drawn: pictures not drawn for `keep_frames` frames are let go.
    void end_frame();
    size_t size() const { return copies_.size(); }
    size_t pixels() const { return pixels_; }

    // Where SDL's software renderer puts a picture `w` x `h` turned `angle` degrees around
    // `centre`: the box holding it, relative to the unturned rectangle's corner.
    static SDL_Rect turned_box(int w, int h, double angle, SDL_FPoint centre);

private:
    using Key = std::tuple<unsigned long long, int, int, int, int, int, int, double, float, float, int>;
    struct Copy {
        SDL_Texture* texture = nullptr;
        SDL_Rect box{};
        unsigned long long picture = 0;  // names the kept picture among those made here
        unsigned long long last_used = 0;
    };
    SDL_Texture* make(SDL_Texture* texture, const SDL_Rect& src, int w, int h, double angle, SDL_FPoint centre,
                      int flip, const SDL_Rect& box);
    bool stretched_as_kept(const SDL_Rect& r) const;
    // Lets go of the pictures drawn longest ago until `pixels` more fit; false when they cannot.
    bool make_room(size_t pixels);

    SDL_Renderer* renderer_;
    TintCache* tints_;
    bool useful_ = false;
    std::map<Key, Copy> copies_;
    KeptFrames frames_{makes_per_frame};
    unsigned long long pictures_made_ = 0;
    size_t pixels_ = 0;  // of the kept pictures
};

}  // namespace present
