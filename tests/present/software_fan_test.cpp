// Fading fans (the wolves' sight cones) drawn through Painter on SDL's software renderer must give
// exactly the pixels SDL's own blended triangles give: over a patterned picture, under a clip,
// across the picture's edges, at fractional positions, on both pixel formats a frame is drawn in.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/log.hpp"
#include "present/Painter.hpp"
#include "present/SoftwareFan.hpp"
#include "present/SpriteCache.hpp"
#include "present_test_util.hpp"

namespace {

constexpr int kW = 320, kH = 200;

struct Fan {
    const char* name;
    engine::vec2 apex;
    float reach, from, to;  // radians
    int rays;
    bool clipped;
};

// A fan of `rays` thin triangles from the apex, fading towards the rim, as the game's cones are.
void fan_mesh(const Fan& f, std::vector<engine::vec2>& points, std::vector<int>& indices, std::vector<float>& fade) {
    points = {f.apex};
    fade = {1};
    for (int i = 0; i <= f.rays; ++i) {
        float a = f.from + (f.to - f.from) * static_cast<float>(i) / static_cast<float>(f.rays);
        points.push_back({f.apex.x + f.reach * std::cos(a), f.apex.y + f.reach * std::sin(a)});
        fade.push_back(0.2f);
    }
    indices.clear();
    for (int i = 1; i <= f.rays; ++i) indices.insert(indices.end(), {0, i, i + 1});
}

// A picture with something under every pixel to blend with.
void pattern(SDL_Surface* s) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            Uint32 c = SDL_MapRGB(s->format, static_cast<Uint8>(x * 255 / kW), static_cast<Uint8>(y * 255 / kH),
                                  static_cast<Uint8>((x ^ y) & 255));
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = c;
        }
}

// Pixels that differ, and pixels the fan changed at all.
struct Outcome {
    int differing = 0, drawn = 0;
    bool in_sight = false;  // what Painter says of the fan before drawing it
};

Outcome compare_with_sdl(const Fan& f, Uint32 format) {
    present_test::TempAssets assets("fan");
    std::vector<engine::vec2> points;
    std::vector<int> indices;
    std::vector<float> fade;
    fan_mesh(f, points, indices, fade);
    const engine::color tint{1.0f, 0.95f, 0.6f, 0.45f};
    const SDL_Rect clip{20, 15, kW - 60, kH - 40};

    Outcome out;
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
    SDL_Surface* sdls = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
    SDL_Surface* under = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, format);
    pattern(ours), pattern(sdls), pattern(under);
    {
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(ours);
        engine::Log log;
        present::SpriteCache sprites(r, {assets.dir()}, log);
        present::Painter painter(r, sprites);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        if (f.clipped) SDL_RenderSetClipRect(r, &clip);
        out.in_sight = painter.in_sight(points);
        painter.triangles(points, indices, tint, fade);
        SDL_RenderFlush(r);
        SDL_DestroyRenderer(r);
    }
    {
        // The same vertices as Painter makes them, through SDL's blended triangles.
        std::vector<SDL_Vertex> v;
        for (size_t i = 0; i < points.size(); ++i) {
            auto byte = [](float c) { return static_cast<Uint8>(std::clamp(std::lround(c * 255), 0L, 255L)); };
            v.push_back({{points[i].x, points[i].y},
                         {byte(tint.r), byte(tint.g), byte(tint.b), byte(tint.a * fade[i])},
                         {0, 0}});
        }
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(sdls);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        if (f.clipped) SDL_RenderSetClipRect(r, &clip);
        SDL_RenderGeometry(r, nullptr, v.data(), static_cast<int>(v.size()), indices.data(),
                           static_cast<int>(indices.size()));
        SDL_RenderFlush(r);
        SDL_DestroyRenderer(r);
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int at = y * (ours->pitch / 4) + x;
            Uint32 a = static_cast<Uint32*>(ours->pixels)[at] & 0xffffff,
                   b = static_cast<Uint32*>(sdls->pixels)[at] & 0xffffff,
                   u = static_cast<Uint32*>(under->pixels)[at] & 0xffffff;
            out.differing += a != b;
            out.drawn += b != u;
        }
    SDL_FreeSurface(ours), SDL_FreeSurface(sdls), SDL_FreeSurface(under);
    return out;
}

TEST(SoftwareFan, FadingFansGiveTheTrianglesOwnPixels) {
    const Fan fans[] = {
        {"a cone in the middle", {160.3f, 100.7f}, 90, -0.5f, 0.6f, 24, false},
        {"a cone under the clip", {150.5f, 90.25f}, 140, 0.1f, 1.9f, 40, true},
        {"a cone leaving the picture on the left and top", {30.6f, 25.2f}, 120, 1.2f, 3.9f, 30, false},
        {"a cone from outside the picture", {-30.7f, -20.4f}, 200, 0.2f, 1.3f, 32, true},
        {"a whole circle", {200.5f, 120.5f}, 70, 0.0f, 6.2831853f, 48, false},
    };
    for (Uint32 format : {SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888})
        for (const Fan& f : fans) {
            Outcome o = compare_with_sdl(f, format);
            EXPECT_EQ(o.differing, 0) << f.name << " in " << SDL_GetPixelFormatName(format);
            EXPECT_GT(o.drawn, 500) << f.name << " draws something";
        }
}

// A cone is left out before it is prepared only when none of its pixels would show: off the
// picture, or on it but outside the clip. One that reaches in by a pixel is drawn.
TEST(SoftwareFan, OnlyConesThatCannotShowAreLeftOut) {
    struct Sight {
        Fan fan;
        bool shows;
    };
    const Sight cases[] = {
        {{"left of the picture", {-150.5f, 100}, 100, 2.5f, 3.8f, 16, false}, false},
        {{"below the picture", {160, kH + 40.5f}, 35, 0.3f, 2.8f, 16, false}, false},
        {{"right of it, pointing away", {kW + 3.2f, 20}, 300, -1.2f, 1.2f, 16, false}, false},
        {{"on the picture, outside the clip", {4.5f, 4.5f}, 12, 0.2f, 1.3f, 8, true}, false},
        {{"its rim reaching in from the left", {-60.5f, 100.5f}, 64, -0.05f, 0.05f, 4, false}, true},
        {{"its rim reaching into the clip", {10.5f, 60.5f}, 14, -0.1f, 0.1f, 4, true}, true},
        {{"across the top edge", {100.5f, -30.5f}, 60, 1.2f, 1.9f, 16, false}, true},
    };
    for (const Sight& c : cases) {
        Outcome o = compare_with_sdl(c.fan, SDL_PIXELFORMAT_RGB888);
        EXPECT_EQ(o.in_sight, c.shows) << c.fan.name;
        EXPECT_EQ(o.drawn > 0, c.shows) << c.fan.name << ": SDL's own triangles";
        EXPECT_EQ(o.differing, 0) << c.fan.name;
    }
}

// Corners of different colours (not what the cones use, but what the fan drawer takes): the
// colours are interpolated across each triangle exactly as SDL's own triangles do.
TEST(SoftwareFan, CornersOfDifferentColoursGiveTheTrianglesOwnPixels) {
    const SDL_Vertex v[] = {{{40.3f, 30.6f}, {250, 20, 10, 230}, {0, 0}},
                            {{290.8f, 60.1f}, {10, 240, 30, 90}, {0, 0}},
                            {{150.2f, 190.7f}, {30, 60, 250, 160}, {0, 0}},
                            {{20.5f, 170.2f}, {250, 20, 10, 20}, {0, 0}}};
    const int idx[] = {0, 1, 2, 0, 2, 3};
    SDL_Surface* ours = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* sdls = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    pattern(ours), pattern(sdls);
    for (SDL_Surface* s : {ours, sdls}) {
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        present::SoftwareFan fan(r);
        if (s == ours) EXPECT_TRUE(fan.draw(v, 4, idx, 6));
        else SDL_RenderGeometry(r, nullptr, v, 4, idx, 6);
        SDL_RenderFlush(r);
        SDL_DestroyRenderer(r);
    }
    int differing = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int at = y * (ours->pitch / 4) + x;
            differing += (static_cast<Uint32*>(ours->pixels)[at] & 0xffffff) !=
                         (static_cast<Uint32*>(sdls->pixels)[at] & 0xffffff);
        }
    EXPECT_EQ(differing, 0);
    SDL_FreeSurface(ours), SDL_FreeSurface(sdls);
}

}  // namespace
