// Sprite rasterising and the fonts, on a software renderer (no window needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/log.hpp"
#include "present/FontSet.hpp"
#include "present/SpriteCache.hpp"
#include "present_test_util.hpp"

namespace {

// A software renderer on a small image: textures need a renderer to belong to.
class Canvas {
public:
    Canvas() : surface_(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888)),
               renderer_(SDL_CreateSoftwareRenderer(surface_)) {}
    ~Canvas() {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    SDL_Renderer* get() const { return renderer_; }

private:
    SDL_Surface* surface_;
    SDL_Renderer* renderer_;
};

TEST(SpriteCache, SpritesAreRasterisedAtTheDrawnSizeInWholePixels) {
    struct Case {
        float pixels;
        int size;
    } cases[] = {{0.5f, 8}, {64, 64}, {64.004f, 64}, {64.3f, 65}, {97, 97}, {1280, 1280}, {1281.5f, 1282}};
    for (auto& c : cases) EXPECT_EQ(present::SpriteCache::bucket(c.pixels), c.size) << c.pixels;
}

TEST(SpriteCache, DeferredSpritesAreRasterisedTogetherThenDrawn) {
    present_test::TempAssets assets("defer");
    Canvas canvas;
    engine::Log log;
    log.capture(true);
    present::SpriteCache cache(canvas.get(), {assets.dir()}, log);
    cache.defer(true);
    for (const char* name : {"red", "split", "broken"}) {
        const present::SpriteTexture* waiting = cache.get(name, 100);
        ASSERT_NE(waiting, nullptr) << name << ": a file that reads is waited for, not drawn as missing";
        EXPECT_EQ(waiting->texture, nullptr) << name;
    }
    EXPECT_EQ(cache.get("nope", 100), nullptr) << "no file: missing at once";
    cache.get("red", 100);  // asked twice, rasterised once
    EXPECT_EQ(cache.texture_count(), 0u);
    EXPECT_TRUE(cache.rasterise_deferred());
    EXPECT_EQ(cache.texture_count(), 2u);
    EXPECT_FALSE(cache.rasterise_deferred()) << "nothing left";
    cache.defer(false);
    const present::SpriteTexture* split = cache.get("split", 100);
    ASSERT_NE(split, nullptr);
    EXPECT_NE(split->texture, nullptr);
    EXPECT_EQ(split->width, 100);
    EXPECT_EQ(cache.get("broken", 100), nullptr);
    cache.get("broken", 50);
    int logged = 0;
    for (auto& line : log.captured()) logged += line.text.find("sprites/broken.svg") != std::string::npos;
    EXPECT_EQ(logged, 1) << "a broken sprite found by a worker is logged once, like any other";
}

TEST(SpriteCache, SizesOfAnEarlierSceneNotDrawnForAWhileAreLetGo) {
    present_test::TempAssets assets("evict");
    Canvas canvas;
    engine::Log log;
    present::SpriteCache cache(canvas.get(), {assets.dir()}, log);
    cache.get("red", 64);
    cache.get("red", 300);
    cache.get("blue", 64);
    auto frames = [&](unsigned long long n) {
        for (unsigned long long f = 0; f < n; ++f) {
            cache.get("red", 64);  // on screen all along
            cache.end_frame();
        }
    };
    frames(present::SpriteCache::keep_frames + 120);
    EXPECT_EQ(cache.texture_count(), 3u) << "the scene keeps what it has drawn: showing it again never waits";
    cache.new_scene();
    frames(present::SpriteCache::keep_frames + 120);
    EXPECT_EQ(cache.texture_count(), 1u);
    const present::SpriteTexture* again = cache.get("blue", 64);
    ASSERT_NE(again, nullptr) << "a sprite let go comes back when drawn again";
    EXPECT_NE(again->texture, nullptr);
    EXPECT_EQ(cache.texture_count(), 2u);
}

TEST(SpriteCache, CachesTexturesPerSizeStepAndChecksFiles) {
    present_test::TempAssets assets("sprites");
    Canvas canvas;
    engine::Log log;
    present::SpriteCache cache(canvas.get(), {assets.dir()}, log);
    const present::SpriteTexture* a = cache.get("split", 100);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->width, 100);  // rasterised at the size drawn, keeping the art's 2:1 shape
    EXPECT_EQ(a->height, 50);
    EXPECT_EQ(cache.get("split", 99.5f), a) << "same whole pixels, same texture";
    EXPECT_NE(cache.get("split", 300), a);
    EXPECT_EQ(cache.texture_count(), 2u);

    std::string error;
    EXPECT_TRUE(cache.check("red", error)) << error;
    struct Case {
        const char* name;
        const char* named_file;
    } bad[] = {{"nope", "sprites/nope.svg"}, {"broken", "sprites/broken.svg"}};
    for (auto& c : bad) {
        EXPECT_FALSE(cache.check(c.name, error)) << c.name;
        EXPECT_NE(error.find(c.named_file), std::string::npos) << error;
        EXPECT_EQ(cache.get(c.name, 64), nullptr);
    }
}

TEST(SpriteCache, PngSpritesLoadToo) {
    present_test::TempAssets assets("png");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xff00ff00);
    ASSERT_EQ(IMG_SavePNG(s, assets.path("sprites/plain.png").c_str()), 0);
    SDL_FreeSurface(s);
    Canvas canvas;
    engine::Log log;
    present::SpriteCache cache(canvas.get(), {assets.dir()}, log);
    const present::SpriteTexture* t = cache.get("plain", 300);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->width, 20);
    EXPECT_EQ(t->height, 10);
}

TEST(SpriteCache, EveryGameSpriteCanBeDrawn) {
    Canvas canvas;
    engine::Log log;
    present::SpriteCache cache(canvas.get(), {BARN_ASSET_DIR}, log);
    int checked = 0;
    for (auto& e : std::filesystem::directory_iterator(std::string(BARN_ASSET_DIR) + "/sprites")) {
        if (e.path().extension() != ".svg") continue;
        std::string error;
        EXPECT_TRUE(cache.check(e.path().stem().string(), error)) << error;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

TEST(FontSet, FindsAHangulFontAndRendersBothScripts) {
    Canvas canvas;
    present::FontSet fonts(canvas.get(), {});
    ASSERT_EQ(fonts.error(), "");
    EXPECT_TRUE(fonts.covers(U'늑'));
    EXPECT_TRUE(fonts.covers(U'W'));
    present::TextStyle style;
    const present::TextTexture* korean = fonts.text("늑대가 집을 공격합니다", style);
    ASSERT_NE(korean, nullptr);
    EXPECT_GT(korean->width, korean->height);
    EXPECT_EQ(fonts.text("", style), nullptr);
    // Wrapping at a width makes the same text taller and no wider than the width.
    style.wrap = korean->width / 2;
    const present::TextTexture* wrapped = fonts.text("늑대가 집을 공격합니다", style);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_LE(wrapped->width, style.wrap);
    EXPECT_GT(wrapped->height, korean->height);
}

// The browser build has no fontconfig: its fonts come in the assets' fonts/ folder, and win there.
TEST(FontSet, TakesTheFontsTheAssetsCarry) {
    Canvas canvas;
    present::FontSet system(canvas.get(), {});
    ASSERT_EQ(system.error(), "");
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("barnguard-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "fonts");
    std::filesystem::copy_file(system.regular_file(), root / "fonts" / "NanumGothic.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    {
        present::FontSet carried(canvas.get(), {"/nonexistent", root.string()});
        EXPECT_EQ(carried.error(), "");
        EXPECT_EQ(carried.regular_file(), (root / "fonts" / "NanumGothic.ttf").string());
        EXPECT_EQ(carried.bold_file(), carried.regular_file()) << "without a bold file the regular one is made bold";
        EXPECT_TRUE(carried.covers(U'늑'));
        EXPECT_NE(carried.text("늑대", present::TextStyle{20, true}), nullptr);
    }
    std::filesystem::remove_all(root);
}

TEST(FontSet, TextCacheStaysBounded) {
    Canvas canvas;
    present::FontSet fonts(canvas.get(), {});
    present::TextStyle style{12};
    for (size_t i = 0; i < present::FontSet::max_texts + 40; ++i) fonts.text("gold " + std::to_string(i), style);
    EXPECT_EQ(fonts.cached_texts(), present::FontSet::max_texts);
    EXPECT_NE(fonts.text("gold 1", style), nullptr) << "an evicted text renders again";
}

}  // namespace
