// Tinted copies drawn through the kept tinted pictures on SDL's software renderer must stay within
// 3 levels of SDL's own tinted copy on every pixel (its plain blender rounds soft pixels a little
// apart from the vector one), exactly equal where the picture is solid or clear and only its colour
// is tinted, and exactly equal while a tint has not settled (drawn by SDL, or blended by hand with
// SDL's own arithmetic while it keeps changing).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

#include "present/TintCache.hpp"
#include "present_test_util.hpp"

namespace {

using present_test::pattern;

constexpr int kW = 160, kH = 120;

// A sprite with every kind of pixel: clear, solid and half-transparent, in changing colours; or,
// `solid`, only clear and solid ones.
SDL_Surface* sprite_picture(bool solid, int seed) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 40, 30, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            Uint8 a = (x + y) % 7 == 3 ? 0 : x > 30 ? 255 : static_cast<Uint8>((x * 37 + y * 11) & 255);
            if (solid) a = a < 128 ? 0 : 255;
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
                SDL_MapRGBA(s->format, static_cast<Uint8>(x * 6 + seed), static_cast<Uint8>(y * 8),
                            static_cast<Uint8>((x ^ y) * 9 + seed * 3), a);
        }
    return s;
}

// A window-like output (the window's RGB888 pixels) with its own renderer and two sprites on it.
struct Output {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    SDL_Texture* sprites[2];
    Output(SDL_Surface* a, SDL_Surface* b) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        int i = 0;
        for (SDL_Surface* s : {a, b}) {
            sprites[i] = SDL_CreateTextureFromSurface(renderer, s);
            SDL_SetTextureBlendMode(sprites[i++], SDL_BLENDMODE_BLEND);
        }
    }
    ~Output() {
        for (SDL_Texture* t : sprites) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

// The largest difference of any channel between two outputs, and pixels that differ at all.
struct Apart {
    int most = 0, pixels = 0;
};

Apart compare(const SDL_Surface* ours, const SDL_Surface* sdls) {
    Apart o;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int at = y * (ours->pitch / 4) + x;
            const Uint32 a = static_cast<const Uint32*>(ours->pixels)[at],
                         b = static_cast<const Uint32*>(sdls->pixels)[at];
            int most = 0;
            for (int shift : {0, 8, 16}) most = std::max(most, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
            o.most = std::max(o.most, most);
            o.pixels += most > 0;
        }
    return o;
}

// How a case's frames go.
enum class Story {
    steady,           // the same tint every frame
    changing,         // the tint's alpha changes every frame (a fade)
    let_go,           // kept, left undrawn until let go, then drawn steadily again
    another_picture,  // kept, then another picture drawn with the same tint
};

struct Case {
    const char* name;
    SDL_Color tint;
    bool solid;     // the picture only clear and solid
    bool cropped;   // a part of the picture, not all of it
    bool clipped;   // under a clip rectangle that cuts the copy
    bool off_edge;  // partly off the output
    Story story;
    int most_apart;  // the largest difference allowed once the tint is kept
    bool kept;       // a tinted copy is kept at the end
};

const Case kCases[] = {
    {"alpha only", {255, 255, 255, 140}, false, false, false, false, Story::steady, 3, true},
    {"colour only", {200, 150, 90, 255}, false, false, false, false, Story::steady, 3, true},
    {"colour only, solid or clear", {200, 150, 90, 255}, true, false, false, false, Story::steady, 0, true},
    {"both", {200, 150, 90, 180}, false, false, false, false, Story::steady, 3, true},
    {"both, a cropped part", {90, 200, 250, 200}, false, true, false, false, Story::steady, 3, true},
    {"both, under a clip", {200, 150, 90, 180}, false, false, true, false, Story::steady, 3, true},
    {"no tint", {255, 255, 255, 255}, false, false, false, false, Story::steady, 0, false},
    {"a changing tint", {200, 150, 90, 200}, false, false, false, false, Story::changing, 0, false},
    {"a changing tint, a cropped part", {255, 255, 255, 250}, false, true, false, false, Story::changing, 0, false},
    {"a changing tint, under a clip", {90, 200, 250, 230}, false, false, true, false, Story::changing, 0, false},
    {"a changing tint, partly off the output",
     {200, 150, 90, 200},
     false,
     false,
     false,
     true,
     Story::changing,
     0,
     false},
    {"let go, then made again", {255, 220, 220, 200}, false, false, false, false, Story::let_go, 3, true},
    {"another picture, the same tint",
     {200, 150, 90, 180},
     false,
     false,
     false,
     false,
     Story::another_picture,
     3,
     true},
};

TEST(TintCache, TintedCopiesStayWithinThreeLevelsOfSDLs) {
    using present::TintCache;
    for (const Case& c : kCases) {
        SDL_Surface* first = sprite_picture(c.solid, 0);
        SDL_Surface* second = sprite_picture(c.solid, 40);
        Output sdl(first, second), ours(first, second);
        TintCache cache(ours.renderer, ours.surface);
        ASSERT_TRUE(cache.useful());
        const SDL_Rect part{6, 4, 25, 22}, clip{30, 25, 70, 50};
        const SDL_Rect* src = c.cropped ? &part : nullptr;
        const SDL_FPoint corner = c.off_edge ? SDL_FPoint{kW - 20.5f, -10.75f} : SDL_FPoint{20.5f, 15.25f};
        const SDL_FRect at{corner.x, corner.y, src ? 25.0f : 40.0f, src ? 22.0f : 30.0f};
        // One frame over a fresh background, in both outputs; the differences it leaves.
        auto frame = [&](int sprite, SDL_Color tint) {
            Apart a;
            for (Output* o : {&sdl, &ours}) {
                pattern(o->surface);
                SDL_Texture* t = o->sprites[sprite];
                SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
                SDL_SetTextureAlphaMod(t, tint.a);
                SDL_RenderSetClipRect(o->renderer, c.clipped ? &clip : nullptr);
                SDL_FRect moved = at;
                moved.x += 3 * sprite;
                if (o == &sdl) SDL_RenderCopyF(o->renderer, t, src, &moved);
                else cache.copy(TintCache::Kind::sprite, sprite + 1, t, src, moved);
                SDL_RenderFlush(o->renderer);
            }
            cache.end_frame();
            return compare(ours.surface, sdl.surface);
        };
        // Frames in a row with one tint: exact until the tint settles, then within the case's bound.
        auto steady = [&](int sprite, const char* when) {
            for (unsigned long long f = 0; f <= TintCache::settle_frames + 2; ++f) {
                Apart a = frame(sprite, c.tint);
                const int allowed = f >= TintCache::settle_frames ? c.most_apart : 0;
                EXPECT_LE(a.most, allowed)
                    << c.name << ", " << when << ", frame " << f << " (" << a.pixels << " pixels)";
            }
        };
        switch (c.story) {
            case Story::steady: steady(0, "steady"); break;
            case Story::changing:
                // A beat: the alpha and the red change every frame, through every level of each.
                for (int f = 0; f < 64; ++f) {
                    SDL_Color t = c.tint;
                    t.a = static_cast<Uint8>(t.a - 3 * f);
                    t.r = static_cast<Uint8>(t.r + 37 * f);
                    EXPECT_EQ(frame(0, t).pixels, 0) << c.name << ", frame " << f;
                }
                EXPECT_EQ(cache.blended(), 1u) << c.name << ": blended by hand";
                break;
            case Story::let_go:
                steady(0, "first");
                ASSERT_EQ(cache.size(), 1u) << c.name;
                for (unsigned long long f = 0; f < TintCache::keep_frames + TintCache::sweep_every; ++f)
                    cache.end_frame();
                EXPECT_EQ(cache.size(), 0u) << c.name << ": let go";
                steady(0, "made again");
                break;
            case Story::another_picture:
                steady(0, "the first picture");
                steady(1, "the second picture");
                EXPECT_EQ(cache.size(), 2u) << c.name;
                break;
        }
        EXPECT_EQ(cache.size() > 0, c.kept) << c.name;
        SDL_FreeSurface(first);
        SDL_FreeSurface(second);
    }
}

// Tinted copies hold at most their share of pixels: one that does not fit waits (drawn by SDL)
// while every kept copy is on screen, and takes the place of the copy drawn longest ago after.
TEST(TintCache, TintedCopiesHoldAtMostTheirShareOfPixels) {
    using present::TintCache;
    constexpr int kPictures = 4, kSide = 760;
    static_assert(kPictures * kSide * kSide > TintCache::max_pixels && 3 * kSide * kSide <= TintCache::max_pixels);
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(out);
    SDL_Texture* pictures[kPictures];
    std::vector<Uint32> soft(static_cast<size_t>(kSide) * kSide, 0x80c06030);  // half-transparent
    for (SDL_Texture*& t : pictures) {
        t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
        SDL_UpdateTexture(t, nullptr, soft.data(), kSide * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(t, 150);
    }
    TintCache cache(r, out);
    const SDL_FRect at{0, 0, kSide, kSide};
    // Frames in a row drawing the pictures from `first` to `last`, long enough for every tint to settle.
    auto frames = [&](int first, int last) {
        for (unsigned long long f = 0; f < 2 * TintCache::settle_frames + kPictures; ++f) {
            for (int i = first; i <= last; ++i) cache.copy(TintCache::Kind::sprite, i + 1, pictures[i], nullptr, at);
            SDL_RenderFlush(r);
            cache.end_frame();
        }
    };
    frames(0, kPictures - 1);
    EXPECT_EQ(cache.size(), 3u) << "the fourth does not fit while the others are drawn";
    frames(1, kPictures - 1);
    EXPECT_EQ(cache.size(), 3u) << "the fourth takes the place of the first, no longer drawn";
    // Drawn from its tinted copy, the fourth rounds apart from SDL's own tinted copy somewhere.
    SDL_Surface* sdls = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(sdls);
    SDL_Texture* same = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kSide, kSide);
    SDL_UpdateTexture(same, nullptr, soft.data(), kSide * 4);
    SDL_SetTextureBlendMode(same, SDL_BLENDMODE_BLEND);
    SDL_SetTextureAlphaMod(same, 150);
    pattern(out), pattern(sdls);
    cache.copy(TintCache::Kind::sprite, kPictures, pictures[kPictures - 1], nullptr, at);
    SDL_RenderFlush(r);
    SDL_RenderCopyF(sdl, same, nullptr, &at);
    SDL_RenderFlush(sdl);
    EXPECT_GT(compare(out, sdls).pixels, 0) << "the fourth is drawn from a tinted copy";
    EXPECT_LE(compare(out, sdls).most, 3);
    SDL_DestroyTexture(same);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(sdls);
    for (SDL_Texture* t : pictures) SDL_DestroyTexture(t);
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(out);
}

}  // namespace
