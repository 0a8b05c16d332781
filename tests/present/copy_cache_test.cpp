// Sprites copied scaled, mirrored or turned through the kept copies on SDL's software renderer must
// give exactly the pixels SDL's own copy gives, on the first frame (the copy made) and on later
// ones (the copy kept): over a patterned picture, at fractional places, tinted, under a clip and
// across the picture's edges.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "present/CopyCache.hpp"
#include "present_test_util.hpp"

namespace {

using present_test::pattern;

constexpr int kW = 320, kH = 200;

struct Case {
    const char* name;
    SDL_Rect src;
    SDL_FRect dst;
    double angle;
    SDL_FPoint centre;
    int flip;
    SDL_Color tint;
    bool clipped;
};

const SDL_Color kWhite{255, 255, 255, 255};

// A sprite with every kind of pixel: clear, solid and half-transparent, in changing colours.
SDL_Surface* sprite_picture() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint8 a = (x + y) % 7 == 3 ? 0 : x > 30 ? 255 : static_cast<Uint8>((x * 37 + y * 11) & 255);
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = SDL_MapRGBA(
                s->format, static_cast<Uint8>(x * 6), static_cast<Uint8>(y * 8), static_cast<Uint8>((x ^ y) * 9), a);
        }
    return s;
}

// One frame: the tint and clip of the case, then `draw`, run by the renderer.
template <class Draw>
void frame(SDL_Renderer* r, SDL_Texture* t, const Case& c, Draw draw) {
    SDL_SetTextureColorMod(t, c.tint.r, c.tint.g, c.tint.b);
    SDL_SetTextureAlphaMod(t, c.tint.a);
    const SDL_Rect clip{25, 20, kW - 70, kH - 45};
    SDL_RenderSetClipRect(r, c.clipped ? &clip : nullptr);
    draw();
    SDL_RenderFlush(r);
}

struct Picture {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    SDL_Texture* texture;
    explicit Picture(SDL_Surface* sprite) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
        pattern(surface);
        renderer = SDL_CreateSoftwareRenderer(surface);
        texture = SDL_CreateTextureFromSurface(renderer, sprite);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    }
    ~Picture() {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    void reset() { pattern(surface); }
};

// Pixels that differ between two pictures, and pixels the copy changed at all.
struct Outcome {
    int differing = 0, drawn = 0;
};

Outcome compare(const SDL_Surface* ours, const SDL_Surface* sdls) {
    SDL_Surface* under = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    pattern(under);
    Outcome o;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int at = y * (ours->pitch / 4) + x;
            Uint32 a = static_cast<const Uint32*>(ours->pixels)[at] & 0xffffff,
                   b = static_cast<const Uint32*>(sdls->pixels)[at] & 0xffffff,
                   u = static_cast<const Uint32*>(under->pixels)[at] & 0xffffff;
            o.differing += a != b;
            o.drawn += b != u;
        }
    SDL_FreeSurface(under);
    return o;
}

const Case kCases[] = {
    {"mirrored, its own size", {0, 0, 40, 30}, {50, 40, 40, 30}, 0, {0, 0}, SDL_FLIP_HORIZONTAL, kWhite, false},
    {"mirrored both ways, stretched",
     {0, 0, 40, 30},
     {60.4f, 50.8f, 47.6f, 26.3f},
     0,
     {0, 0},
     SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL,
     kWhite,
     false},
    {"stretched, tinted", {0, 0, 40, 30}, {70, 60, 55, 41}, 0, {0, 0}, 0, {200, 150, 90, 180}, false},
    {"a cropped part stretched", {5, 0, 22, 30}, {20.5f, 30.5f, 70, 30}, 0, {0, 0}, 0, kWhite, false},
    {"stretched across the clip", {0, 0, 40, 30}, {10, 10, 61, 45}, 0, {0, 0}, 0, kWhite, true},
    {"stretched across the picture's corner", {0, 0, 40, 30}, {-17.5f, -9.25f, 70, 52}, 0, {0, 0}, 0, kWhite, false},
    {"turned a little, mirrored",
     {0, 0, 40, 30},
     {100.3f, 80.7f, 42.2f, 28.9f},
     -3.5,
     {21.1f, 28.9f},
     SDL_FLIP_HORIZONTAL,
     kWhite,
     false},
    {"turned far about a corner, tinted",
     {0, 0, 40, 30},
     {150, 90, 40, 30},
     136.5,
     {0, 30},
     0,
     {255, 220, 220, 200},
     false},
    {"turned a quarter", {0, 0, 40, 30}, {200, 60, 40, 30}, 90, {20, 15}, 0, kWhite, false},
    {"turned, stretched, under the clip",
     {0, 0, 40, 30},
     {15, 120, 80, 61},
     17,
     {40, 30},
     SDL_FLIP_VERTICAL,
     kWhite,
     true},
    {"turned, leaving the picture", {0, 0, 40, 30}, {290, 180, 44, 33}, -29.5, {22, 16.5f}, 0, kWhite, false},
};

TEST(CopyCache, KeptCopiesGiveTheCopysOwnPixels) {
    SDL_Surface* sprite = sprite_picture();
    for (const Case& c : kCases) {
        Picture sdl(sprite), ours(sprite);
        present::CopyCache cache(ours.renderer);
        ASSERT_TRUE(cache.useful());
        auto sdl_copy = [&](SDL_Renderer* r, SDL_Texture* t) {
            SDL_RenderCopyExF(r, t, &c.src, &c.dst, c.angle, &c.centre, static_cast<SDL_RendererFlip>(c.flip));
        };
        frame(sdl.renderer, sdl.texture, c, [&] { sdl_copy(sdl.renderer, sdl.texture); });
        for (const char* when : {"made", "kept"}) {
            ours.reset();
            bool kept = true;
            frame(ours.renderer, ours.texture, c, [&] {
                // As the painter does: SDL's own copy where no kept copy can stand in.
                kept = cache.draw(1, ours.texture, c.src, c.dst, c.angle, c.centre, c.flip);
                if (!kept) sdl_copy(ours.renderer, ours.texture);
            });
            Outcome o = compare(ours.surface, sdl.surface);
            EXPECT_EQ(o.differing, 0) << c.name << ", the copy " << when;
            EXPECT_GT(o.drawn, 300) << c.name << " draws something";
            if (!c.clipped) { EXPECT_TRUE(kept) << c.name << " is drawn from a kept copy"; }
            cache.end_frame();
        }
    }
    SDL_FreeSurface(sprite);
}

// Copies of another picture, or of the same picture another way, are copies of their own; copies
// not drawn for a while are let go, and those drawn are kept.
TEST(CopyCache, KeepsACopyPerPictureAndWayAndLetsIdleOnesGo) {
    SDL_Surface* sprite = sprite_picture();
    Picture out(sprite);
    present::CopyCache cache(out.renderer);
    const SDL_Rect src{0, 0, 40, 30};
    const SDL_FRect at{50, 50, 40, 30};
    EXPECT_TRUE(cache.draw(1, out.texture, src, at, 0, {0, 0}, SDL_FLIP_HORIZONTAL));
    cache.end_frame();
    EXPECT_TRUE(cache.draw(1, out.texture, src, {at.x + 7.5f, at.y + 3, at.w, at.h}, 0, {0, 0}, SDL_FLIP_HORIZONTAL));
    EXPECT_EQ(cache.size(), 1u) << "moved, the same copy";
    struct Way {
        unsigned long long picture;
        SDL_FRect at;
        double angle;
        SDL_FPoint centre;
        int flip;
    };
    const Way others[] = {{2, at, 0, {0, 0}, SDL_FLIP_HORIZONTAL},
                          {1, at, 0, {0, 0}, SDL_FLIP_VERTICAL},
                          {1, at, 10, {20, 15}, SDL_FLIP_HORIZONTAL},
                          {1, at, 10, {21, 15}, SDL_FLIP_HORIZONTAL},
                          {1, {at.x, at.y, 41, 30}, 0, {0, 0}, SDL_FLIP_HORIZONTAL}};
    // All in one frame: only the first few are made, the others are left to SDL.
    int drawn = 0;
    for (const Way& w : others) drawn += cache.draw(w.picture, out.texture, src, w.at, w.angle, w.centre, w.flip);
    EXPECT_EQ(drawn, present::CopyCache::makes_per_frame);
    cache.end_frame();
    for (const Way& w : others) {
        EXPECT_TRUE(cache.draw(w.picture, out.texture, src, w.at, w.angle, w.centre, w.flip));
        cache.end_frame();
    }
    EXPECT_EQ(cache.size(), 6u);
    for (unsigned long long f = 0; f < present::CopyCache::keep_frames + present::CopyCache::sweep_every; ++f) {
        cache.draw(2, out.texture, src, at, 0, {0, 0}, SDL_FLIP_HORIZONTAL);
        cache.end_frame();
    }
    EXPECT_EQ(cache.size(), 1u) << "only the copy still drawn is kept";
    SDL_FreeSurface(sprite);
}

// A picture drawn at a new size every frame (a ring spreading out) is copied anew each time: the
// copies it leaves behind are let go as the budget fills, the oldest first, while a copy drawn every
// frame stays kept and the growing picture is still drawn from a copy of its own.
TEST(CopyCache, APictureGrowingEveryFrameKeepsTheCopiesWithinTheirBudget) {
    SDL_Surface* sprite = sprite_picture();
    Picture out(sprite);
    present::CopyCache cache(out.renderer);
    const SDL_Rect src{0, 0, 40, 30};
    size_t most = 0;
    for (int f = 0; f < 200; ++f) {
        SCOPED_TRACE(f);
        const SDL_FRect growing{-200, -150, 600.0f + static_cast<float>(f), 450.0f + static_cast<float>(f)};
        EXPECT_TRUE(cache.draw(1, out.texture, src, growing, 0, {0, 0}, SDL_FLIP_HORIZONTAL));
        const bool steady = cache.draw(2, out.texture, src, {50, 50, 40, 30}, 0, {0, 0}, SDL_FLIP_VERTICAL);
        if (f > 0) { EXPECT_TRUE(steady) << "the copy drawn every frame"; }
        most = std::max(most, cache.pixels());
        cache.end_frame();
    }
    EXPECT_LE(most, present::CopyCache::max_pixels);
    EXPECT_GT(most, present::CopyCache::max_pixels / 2) << "the budget was reached";
    SDL_FreeSurface(sprite);
}

}  // namespace
