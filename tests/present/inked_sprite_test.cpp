// A large sprite with clear stretches (a glow along the screen's edges) is copied in its inked
// parts alone on SDL's software renderer: the pixels must be those of the whole texture copied, tinted
// or not, cropped, under a clip and across the picture's edges.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/log.hpp"
#include "present/Painter.hpp"
#include "present/SpriteCache.hpp"
#include "present_test_util.hpp"

namespace {

constexpr int kW = 640, kH = 400;

void pattern(SDL_Surface* s) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] =
                SDL_MapRGB(s->format, static_cast<Uint8>(x * 255 / kW), static_cast<Uint8>(y * 255 / kH),
                           static_cast<Uint8>((x ^ y) & 255));
}

struct Case {
    const char* name;
    engine::vec2 anchor;  // the sprite's bottom-left corner on the picture
    float fill;           // the share shown from the left
    engine::color tint;
    bool clipped;
};

struct Outcome {
    int differing = 0, drawn = 0;
    size_t parts = 0;
};

Outcome compare(const present_test::TempAssets& assets, const Case& c) {
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* under = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    pattern(ours), pattern(whole), pattern(under);
    const SDL_Rect clip{40, 30, kW - 90, kH - 70};
    Outcome o;
    engine::Log log;
    {
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(ours);
        present::SpriteCache sprites(r, {assets.dir()}, log);
        present::Painter painter(r, sprites);
        if (c.clipped) SDL_RenderSetClipRect(r, &clip);
        painter.sprite("glow", {c.anchor, 1}, {0, 0, 400, 300}, {0, 0, c.fill, 1}, c.tint);
        SDL_RenderFlush(r);
        o.parts = sprites.get("glow", 400)->inked.size();
        SDL_DestroyRenderer(r);
    }
    {
        // The whole texture (its part shown) copied by SDL with the tint, as a sprite is drawn elsewhere.
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(whole);
        present::SpriteCache sprites(r, {assets.dir()}, log);
        const present::SpriteTexture* t = sprites.get("glow", 400);
        if (c.clipped) SDL_RenderSetClipRect(r, &clip);
        auto byte = [](float f) { return static_cast<Uint8>(std::clamp(std::lround(f * 255), 0L, 255L)); };
        SDL_SetTextureColorMod(t->texture, byte(c.tint.r), byte(c.tint.g), byte(c.tint.b));
        SDL_SetTextureAlphaMod(t->texture, byte(c.tint.a));
        SDL_Rect src{0, 0, static_cast<int>(std::lround(c.fill * t->width)), t->height};
        SDL_FRect dst{std::round(c.anchor.x), std::round(c.anchor.y - 300), static_cast<float>(src.w), 300};
        SDL_RenderCopyF(r, t->texture, &src, &dst);
        SDL_RenderFlush(r);
        SDL_DestroyRenderer(r);
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int at = y * (ours->pitch / 4) + x;
            Uint32 a = static_cast<Uint32*>(ours->pixels)[at] & 0xffffff,
                   b = static_cast<Uint32*>(whole->pixels)[at] & 0xffffff,
                   u = static_cast<Uint32*>(under->pixels)[at] & 0xffffff;
            o.differing += a != b;
            o.drawn += b != u;
        }
    SDL_FreeSurface(ours), SDL_FreeSurface(whole), SDL_FreeSurface(under);
    return o;
}

TEST(InkedSprite, ALargeSpriteCopiedInItsInkedPartsGivesTheWholeCopysPixels) {
    present_test::TempAssets assets("inked");
    // Soft bands along the edges, clear inside but for a dot and a faint shadow, as the game's edge
    // glow is.
    assets.file("sprites/glow.svg",
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\" viewBox=\"0 0 400 300\">"
                "<defs><linearGradient id=\"l\" x1=\"0%\" y1=\"0%\" x2=\"100%\" y2=\"0%\">"
                "<stop offset=\"0\" stop-color=\"#e0281c\" stop-opacity=\"0.85\"/>"
                "<stop offset=\"1\" stop-color=\"#e0281c\" stop-opacity=\"0\"/></linearGradient></defs>"
                "<rect x=\"0\" y=\"0\" width=\"45\" height=\"300\" fill=\"url(#l)\"/>"
                "<rect x=\"355\" y=\"0\" width=\"45\" height=\"300\" fill=\"#30a0e0\" fill-opacity=\"0.5\"/>"
                "<rect x=\"0\" y=\"0\" width=\"400\" height=\"35\" fill=\"#20c040\" fill-opacity=\"0.7\"/>"
                "<circle cx=\"210\" cy=\"160\" r=\"9\" fill=\"#ffffff\"/>"
                "<rect x=\"130\" y=\"200\" width=\"50\" height=\"40\" fill=\"#000000\" fill-opacity=\"0.06\"/></svg>");
    const Case cases[] = {
        {"whole", {100, 340}, 1, engine::color::white(), false},
        {"see-through", {120.4f, 330.6f}, 1, {1, 1, 1, 0.55f}, false},
        {"tinted and cropped", {90, 320}, 0.6f, {1, 0.8f, 0.5f, 0.9f}, false},
        {"under a clip", {20, 310}, 1, {1, 1, 1, 0.7f}, true},
        {"across the picture's corner", {-150, 180}, 1, engine::color::white(), false},
    };
    for (const Case& c : cases) {
        Outcome o = compare(assets, c);
        EXPECT_EQ(o.differing, 0) << c.name;
        EXPECT_GT(o.drawn, 5000) << c.name << " draws something";
        EXPECT_GT(o.parts, 2u) << c.name << ": the picture is copied in parts";
    }
}

}  // namespace
