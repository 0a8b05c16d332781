// Sprite rasterising and the fonts, on a software renderer (no window needed).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <SDL_ttf.h>
#include <unistd.h>

#include "engine/log.hpp"
#include "present/FontSet.hpp"
#include "present/Painter.hpp"
#include "present/SpriteCache.hpp"
#include "present_test_util.hpp"

namespace {

// A software renderer on a small image: textures need a renderer to belong to.
class Canvas {
public:
    Canvas()
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer_(SDL_CreateSoftwareRenderer(surface_)) {}
    // The renderer goes first because it still refers to the surface it draws into.
    ~Canvas() {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    // The pointer is borrowed and ends with the Canvas, so tests declare the Canvas before the
    // cache or fonts that use it; locals are destroyed in reverse order.
    SDL_Renderer* get() const { return renderer_; }

private:
    // Stays above renderer_: members are initialised in declaration order and the renderer is
    // created from this surface.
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
    // While deferring, get() only queues the work and returns an entry whose texture is still
    // null, so callers have to check both the entry and its texture.
    cache.defer(true);
    // "broken" has a file that can be read but not rasterised, so it waits like the others and
    // fails only when the work is done.
    for (const char* name : {"red", "split", "broken"}) {
        const present::SpriteTexture* waiting = cache.get(name, 100);
        ASSERT_NE(waiting, nullptr) << name << ": a file that reads is waited for, not drawn as missing";
        EXPECT_EQ(waiting->texture, nullptr) << name;
    }
    EXPECT_EQ(cache.get("nope", 100), nullptr) << "no file: missing at once";
    cache.get("red", 100);  // asked twice, rasterised once
    EXPECT_EQ(cache.texture_count(), 0u);
    EXPECT_TRUE(cache.rasterise_deferred());
    // Three names were queued; red and split give a texture each, broken gives none, and the
    // repeated red adds nothing.
    EXPECT_EQ(cache.texture_count(), 2u);
    EXPECT_FALSE(cache.rasterise_deferred()) << "nothing left";
    cache.defer(false);
    const present::SpriteTexture* split = cache.get("split", 100);
    ASSERT_NE(split, nullptr);
    EXPECT_NE(split->texture, nullptr);
    EXPECT_EQ(split->width, 100);
    EXPECT_EQ(cache.get("broken", 100), nullptr);
    // Another size of the same broken sprite must not add a second line to the log.
    cache.get("broken", 50);
    int logged = 0;
    for (auto& line : log.captured()) logged += line.text.find("sprites/broken.svg") != std::string::npos;
    EXPECT_EQ(logged, 1) << "a broken sprite found by a worker is logged once, like any other";
}

// Letting go takes two things together: a new scene since the size was last drawn, and enough
// frames without drawing it. The test runs the same number of frames before and after new_scene()
// to separate the two.
TEST(SpriteCache, SizesOfAnEarlierSceneNotDrawnForAWhileAreLetGo) {
    present_test::TempAssets assets("evict");
    Canvas canvas;
    engine::Log log;
    present::SpriteCache cache(canvas.get(), {assets.dir()}, log);
    cache.get("red", 64);
    cache.get("red", 300);
    cache.get("blue", 64);
    // Counts frames through end_frame(), asking for red at 64 in each one so that this size alone
    // stays in use.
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
    // Sizes are let go one by one: red at 300 and blue at 64 are gone, while red at 64 stays
    // because every frame drew it.
    EXPECT_EQ(cache.texture_count(), 1u);
    const present::SpriteTexture* again = cache.get("blue", 64);
    ASSERT_NE(again, nullptr) << "a sprite let go comes back when drawn again";
    EXPECT_NE(again->texture, nullptr);
    // Red at 64 plus the blue just made again.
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
    // 99.5 rounds up to 100, so the very same entry comes back; the pointers are compared, not
    // just the sizes.
    EXPECT_EQ(cache.get("split", 99.5f), a) << "same whole pixels, same texture";
    EXPECT_NE(cache.get("split", 300), a);
    // Three requests, but only the sizes 100 and 300 made textures.
    EXPECT_EQ(cache.texture_count(), 2u);

    std::string error;
    EXPECT_TRUE(cache.check("red", error)) << error;
    struct Case {
        const char* name;
        const char* named_file;
    } bad[] = {{"nope", "sprites/nope.svg"}, {"broken", "sprites/broken.svg"}};
    // One name has no file and the other has a file that cannot be drawn; both must be reported
    // with the file's path and give null from get().
    for (auto& c : bad) {
        EXPECT_FALSE(cache.check(c.name, error)) << c.name;
        EXPECT_NE(error.find(c.named_file), std::string::npos) << error;
        EXPECT_EQ(cache.get(c.name, 64), nullptr);
    }
}

TEST(SpriteCache, PngSpritesLoadToo) {
    present_test::TempAssets assets("png");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 20, 10, 32, SDL_PIXELFORMAT_ARGB8888);
    // Opaque green in ARGB order.
    SDL_FillRect(s, nullptr, 0xff00ff00);
    ASSERT_EQ(IMG_SavePNG(s, assets.path("sprites/plain.png").c_str()), 0);
    SDL_FreeSurface(s);
    Canvas canvas;
    engine::Log log;
    present::SpriteCache cache(canvas.get(), {assets.dir()}, log);
    const present::SpriteTexture* t = cache.get("plain", 300);
    ASSERT_NE(t, nullptr);
    // Asked for at 300 but still 20 by 10: a PNG keeps its own pixels, where an SVG is rasterised
    // at the size drawn.
    EXPECT_EQ(t->width, 20);
    EXPECT_EQ(t->height, 10);
}

TEST(SpriteCache, EveryGameSpriteCanBeDrawn) {
    Canvas canvas;
    engine::Log log;
    present::SpriteCache cache(canvas.get(), {BARN_ASSET_DIR}, log);
    int checked = 0;
    // Looks at the top level of the folder only; the file name without its extension is the
    // sprite's name.
    for (auto& e : std::filesystem::directory_iterator(std::string(BARN_ASSET_DIR) + "/sprites")) {
        if (e.path().extension() != ".svg") continue;
        std::string error;
        EXPECT_TRUE(cache.check(e.path().stem().string(), error)) << error;
        ++checked;
    }
    // Without this, a folder holding no SVG files would pass with nothing checked.
    EXPECT_GT(checked, 0);
}

TEST(FontSet, FindsAHangulFontAndRendersBothScripts) {
    Canvas canvas;
    // With no asset folders given, the fonts have to come from the system.
    present::FontSet fonts(canvas.get(), {});
    ASSERT_EQ(fonts.error(), "");
    EXPECT_TRUE(fonts.covers(U'늑'));
    EXPECT_TRUE(fonts.covers(U'W'));
    present::TextStyle style;
    const present::TextTexture* korean = fonts.text("늑대가 집을 공격합니다", style);
    ASSERT_NE(korean, nullptr);
    EXPECT_GT(korean->width, korean->height);
    // Empty text has no texture, so callers must expect null here even when the fonts are fine.
    EXPECT_EQ(fonts.text("", style), nullptr);
    // Wrapping at a width makes the same text taller and no wider than the width.
    style.wrap = korean->width / 2;
    const present::TextTexture* wrapped = fonts.text("늑대가 집을 공격합니다", style);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_LE(wrapped->width, style.wrap);
    // korean is read again after a second text() call, so an entry has to stay valid while others
    // are added.
    EXPECT_GT(wrapped->height, korean->height);
}

// The browser build has no fontconfig: its fonts come in the assets' fonts/ folder, and win there.
TEST(FontSet, TakesTheFontsTheAssetsCarry) {
    Canvas canvas;
    present::FontSet system(canvas.get(), {});
    ASSERT_EQ(system.error(), "");
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("barnguard-fonts-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "fonts");
    // Whatever font the system search found is copied under this name, so the test needs no font
    // file of its own.
    std::filesystem::copy_file(system.regular_file(), root / "fonts" / "NanumGothic.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    {
        // The first folder does not exist and must simply be passed over. The inner scope closes
        // these fonts before their folder is removed.
        present::FontSet carried(canvas.get(), {"/nonexistent", root.string()});
        EXPECT_EQ(carried.error(), "");
        EXPECT_EQ(carried.regular_file(), (root / "fonts" / "NanumGothic.ttf").string());
        EXPECT_EQ(carried.bold_file(), carried.regular_file()) << "without a bold file the regular one is made bold";
        EXPECT_TRUE(carried.covers(U'늑'));
        EXPECT_NE(carried.text("늑대", present::TextStyle{20, true}), nullptr);
    }
    std::filesystem::remove_all(root);
}

// Texts keep only their inked part as a texture; drawn, they must cover exactly the pixels the
// whole rendered text covers, tinted the same, in every layout (wrapped, aligned, outlined, Hangul,
// leading and trailing spaces, several lines).
TEST(FontSet, InkedPartOfATextDrawsTheSamePixelsAsTheWholeText) {
    struct Case {
        const char* what;
        const char* text;
        present::TextStyle style;
    } cases[] = {
        {"one line", "Gold 1000", {28}},
        {"wrapped, left", "The price of livestock is reduced", {20, false, 150, engine::TextAlign::left}},
        {"wrapped, right", "The price of livestock is reduced", {20, false, 150, engine::TextAlign::right}},
        {"wrapped, centred, bold", "늑대가 집을 공격합니다", {24, true, 120, engine::TextAlign::center}},
        {"outlined", "Wave 3", {30, false, 180, engine::TextAlign::center, 2}},
        {"spaces around", "   x   ", {26}},
        {"lines", "a\n\nb", {22, false, 100, engine::TextAlign::left}},
    };
    // The reference text below is given the same tint in bytes, for example 0.6 * 255 = 153 and
    // 0.8 * 255 = 204; change both together.
    const engine::color tint{1, 0.6f, 0.2f, 0.8f};  // 255, 153, 51, 204
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 256, 160, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(target);
    // Clears to one known colour, runs the paint step and returns a copy of the pixels, so two
    // ways of drawing start from the same background.
    auto draw = [&](auto&& paint) {
        SDL_SetRenderDrawColor(soft, 40, 90, 140, 255);
        SDL_RenderClear(soft);
        paint();
        // SDL may batch drawing commands, so they are flushed before the surface is read directly.
        SDL_RenderFlush(soft);
        const auto* px = static_cast<const Uint32*>(target->pixels);
        // Copies the rows as one block, which needs a pitch without padding: 256 pixels of 4 bytes
        // are 1024 bytes a row.
        return std::vector<Uint32>(px, px + target->w * target->h);
    };
    {
        // This scope ends before soft is destroyed, so the textures of the fonts and sprites go
        // while their renderer still exists.
        present::FontSet fonts(soft, {});
        ASSERT_EQ(fonts.error(), "");
        engine::Log log;
        // Painter needs a sprite cache, but only text is drawn here, so it gets no folders.
        present::SpriteCache sprites(soft, {}, log);
        present::Painter painter(soft, sprites);
        for (auto& c : cases) {
            const present::TextTexture* t = fonts.text(c.text, c.style);
            ASSERT_NE(t, nullptr) << c.what;
            EXPECT_LE(t->ink_width * t->ink_height, t->width * t->height) << c.what;
            auto inked = draw([&] { painter.text(*t, {7, 5}, tint); });
            // The whole text as the font renders it, tinted and blended the same way.
            TTF_Font* f =
                TTF_OpenFont(c.style.bold ? fonts.bold_file().c_str() : fonts.regular_file().c_str(), c.style.size);
            ASSERT_NE(f, nullptr);
            // When there is no separate bold file, bold is made from the regular one, and the
            // reference has to do the same to match.
            if (c.style.bold && fonts.bold_file() == fonts.regular_file()) TTF_SetFontStyle(f, TTF_STYLE_BOLD);
            TTF_SetFontWrappedAlign(f, c.style.align == engine::TextAlign::left    ? TTF_WRAPPED_ALIGN_LEFT
                                       : c.style.align == engine::TextAlign::right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                                   : TTF_WRAPPED_ALIGN_CENTER);
            TTF_SetFontOutline(f, c.style.outline);
            // Rendered in white so that the colour and alpha modulation below gives the tint. A
            // wrap of 0 breaks lines only at newlines.
            SDL_Surface* whole = TTF_RenderUTF8_Blended_Wrapped(f, c.text, {255, 255, 255, 255}, c.style.wrap);
            ASSERT_NE(whole, nullptr);
            // width and height describe the whole text, not the inked part, so layout does not
            // depend on the trimming.
            EXPECT_EQ(whole->w, t->width) << c.what;
            EXPECT_EQ(whole->h, t->height) << c.what;
            SDL_Texture* tex = SDL_CreateTextureFromSurface(soft, whole);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            SDL_SetTextureColorMod(tex, 255, 153, 51);
            SDL_SetTextureAlphaMod(tex, 204);
            auto reference = draw([&] {
                // The same position as the {7, 5} given to the painter, and unscaled.
                SDL_Rect dst{7, 5, whole->w, whole->h};
                SDL_RenderCopy(soft, tex, nullptr, &dst);
            });
            int differ = 0;
            for (size_t i = 0; i < inked.size(); ++i) differ += inked[i] != reference[i];
            EXPECT_EQ(differ, 0) << c.what;
            int background = 0;
            // The clear colour 40, 90, 140 as opaque ARGB: 0x28, 0x5a, 0x8c. If every pixel still
            // had it, two blank pictures would have counted as a match.
            for (Uint32 v : reference) background += v == 0xff285a8c;
            EXPECT_LT(background, static_cast<int>(reference.size())) << c.what << ": the text drew nothing";
            SDL_DestroyTexture(tex);
            SDL_FreeSurface(whole);
            TTF_CloseFont(f);
        }
    }
    SDL_DestroyRenderer(soft);
    SDL_FreeSurface(target);
}

TEST(FontSet, TextCacheStaysBounded) {
    Canvas canvas;
    present::FontSet fonts(canvas.get(), {});
    present::TextStyle style{12};
    // Every string is different, so each one needs its own entry and the loop goes 40 past the
    // limit.
    for (size_t i = 0; i < present::FontSet::max_texts + 40; ++i) fonts.text("gold " + std::to_string(i), style);
    EXPECT_EQ(fonts.cached_texts(), present::FontSet::max_texts);
    EXPECT_NE(fonts.text("gold 1", style), nullptr) << "an evicted text renders again";
}

}  // namespace
