#pragma once
#include <map>
#include <tuple>

#include <SDL_rect.h>

#include "present/KeptFrames.hpp"
#include "present/TintBlender.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace present {

// Tinted pictures kept with their tint already applied, on SDL's software renderer. That renderer
// blends a tinted copy with plain per-pixel code, and an untinted one with its vector code, several
// times faster. A picture drawn with the same tint frame after frame (the HUD's panels, the texts)
// is tinted once, by SDL itself, into a texture of its own, and later frames blend that texture
// untinted. The two blenders round soft pixels apart by up to 3 levels; solid and clear pixels
// come out the same. A tint that has not held for a few frames (a fade, a blink starting) is drawn
// the usual way, so that nothing is tinted anew every frame; a tinted copy not drawn for a few
// seconds is let go.
class TintCache {
public:
    // Where a picture comes from: its serial names it only among pictures of its kind.
    enum class Kind { sprite, text, kept_copy };
    // Frames a tint must hold before it is kept; frames a kept copy stays without being drawn, and
    // how often the cache looks for such copies.
    static constexpr unsigned long long settle_frames = 6, keep_frames = KeptFrames::keep_frames,
                                        sweep_every = KeptFrames::sweep_every;
    // Tinted copies made in one frame at most, and their pixels: a screen of new texts is kept over
    // a few frames rather than stall one.
    static constexpr int makes_per_frame = 4;
    static constexpr long long pixels_per_frame = 1 << 20;
    // The pixels the tinted copies may hold, about two screens; past it the copies drawn longest
    // ago are let go first, and none drawn in this frame.
    static constexpr long long max_pixels = 2LL * 1280 * 720;

    // `output` is the surface the renderer draws into; by default its window's.
    explicit TintCache(SDL_Renderer* renderer, SDL_Surface* output = nullptr);
    ~TintCache();
    TintCache(const TintCache&) = delete;
    TintCache& operator=(const TintCache&) = delete;

    // Whether the renderer is SDL's software one, where this pays.
    bool useful() const { return useful_; }
    // Draws as SDL_RenderCopyF(texture, src, dst) would, with the texture's colour and alpha
    // modulation (up to 3 levels apart on soft pixels once the tint is kept; a changing tint is
    // blended by hand, exactly as SDL would). `picture` names the
    // texture's pixels while it lives: a texture freed and another made at its address must not
    // find the old one's copies.
    void copy(Kind kind, unsigned long long picture, SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst);
    // One frame has been drawn: tinted copies not drawn for `keep_frames` frames are let go.
    void end_frame();
    // Tinted copies kept now, and pictures kept for blending by hand.
    size_t size() const;
    size_t blended() const { return blender_.size(); }

private:
    using Key = std::tuple<Kind, unsigned long long, Uint32>;
    struct Tinted {
        SDL_Texture* texture = nullptr;  // made once the tint has held
        unsigned long long since = 0;    // the first of the frames in a row the tint was seen in
        unsigned long long last_used = 0;
        long long pixels = 0;  // of the texture
    };
    bool worth_keeping(SDL_Texture* texture, const SDL_Rect* src, const SDL_FRect& dst, Uint32& tint) const;
    SDL_Texture* make(SDL_Texture* texture);
    // Lets go of the copies drawn longest ago until `pixels` more fit; false when they cannot.
    bool make_room(long long pixels);

    SDL_Renderer* renderer_;
    bool useful_ = false;
    TintBlender blender_;  // tints that have not held
    std::map<Key, Tinted> tinted_;
    KeptFrames frames_{makes_per_frame};
    long long pixels_this_frame_ = 0;
    long long pixels_ = 0;  // of the tinted copies
};

}  // namespace present
