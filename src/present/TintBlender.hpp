#pragma once
#include <map>
#include <utility>
#include <vector>

#include <SDL_rect.h>

#include "present/KeptFrames.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace present {

// Pictures whose tint changes every frame (the chase glow's beat, a fade) blended onto the
// window's pixels by hand, on SDL's software renderer. SDL blends such a copy with plain code, a
// pixel at a time; this does the same arithmetic, with the same rounding, several pixels at a time,
// from a copy of the picture's pixels it keeps while the picture's tint keeps changing: the pixels
// SDL gives, in a fraction of the time. A picture drawn with a steady tint is left alone (the
// tinted copies keep those).
class TintBlender {
public:
    // Pictures smaller than this are not worth a copy of their pixels.
    static constexpr int least_pixels = 32 * 32;
    // Frames a kept copy of a picture's pixels stays without being used, and how often they are
    // looked over; copies made in one frame at most.
    static constexpr unsigned long long keep_frames = KeptFrames::keep_frames, sweep_every = KeptFrames::sweep_every;
    static constexpr int makes_per_frame = 1;

    // `output` is the surface the renderer draws into; by default its window's.
    explicit TintBlender(SDL_Renderer* renderer, SDL_Surface* output = nullptr);
    ~TintBlender();
    TintBlender(const TintBlender&) = delete;
    TintBlender& operator=(const TintBlender&) = delete;

    // Draws as SDL_RenderCopyF(texture, src, dst) would with the texture's tint and blending, an
    // unscaled copy onto the output; false (nothing drawn) when it cannot or it does not pay.
    // `picture` names the texture's pixels while it lives, among pictures of its `kind`.
    bool draw(int kind, unsigned long long picture, SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst,
              Uint32 tint);
    // One frame has been drawn: copies of pictures not drawn for `keep_frames` frames are let go.
    void end_frame();
    size_t size() const { return kept_.size(); }

    // SDL's blend of one row of tinted ARGB pixels onto RGB888 ones (`mod` the tint, alpha in the
    // top byte), as its plain code does it.
    static void blend_row(const Uint32* src, Uint32* dst, int n, Uint32 mod);

private:
    using Key = std::pair<int, unsigned long long>;
    struct Kept {
        std::vector<Uint32> pixels;  // empty until the tint is seen changing
        int w = 0, h = 0;
        Uint32 last_tint = 0;
        unsigned long long last_used = 0;
    };
    SDL_Surface* output() const;
    bool make(Kept& k, SDL_Texture* texture);

    SDL_Renderer* renderer_;
    SDL_Surface* given_output_;
    bool useful_ = false;
    std::map<Key, Kept> kept_;
    // From frame 1: a new entry's unset last frame (0) is never the frame it is first drawn in.
    KeptFrames frames_{makes_per_frame, 1};
};

}  // namespace present
