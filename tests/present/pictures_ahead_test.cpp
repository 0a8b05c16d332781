// The first frame's pictures made ahead, while the window opens: the frame drawn with them is the
// frame drawn without, pixel for pixel, at every window size, and it takes them rather than
// rasterise its own (the files are broken on disk by then, so a picture made again would be missing).
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "present/PicturesAhead.hpp"
#include "present/Renderer.hpp"
#include "present_test_util.hpp"

namespace {

namespace fs = std::filesystem;

fs::path svg(const char* name) { return fs::path(name).replace_extension(".svg"); }

// A software canvas of a window's size.
struct Canvas {
    Canvas(int w, int h)
        : surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer(SDL_CreateSoftwareRenderer(surface)) {}
    ~Canvas() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    std::vector<Uint8> pixels() const {
        const auto* p = static_cast<const Uint8*>(surface->pixels);
        return {p, p + static_cast<size_t>(surface->pitch) * surface->h};
    }
    SDL_Surface* surface;
    SDL_Renderer* renderer;
};

// The start-up's logo: the game's own background and logo art over the whole canvas, and a page not
// shown yet.
class PicturesAheadTest : public ::testing::Test {
protected:
    PicturesAheadTest() : assets_("pictures_ahead") {
        restore_art();
        assets_.use_in(world_);
        world_.log().capture(true);
        engine::SceneObject& root = world_.create_object("Logo");
        root.add_component<engine::Canvas>(10);
        image(root, "Background", "title_background", {1280, 720}, {640, 360});
        image(root, "LogoImage", "logo", {800, 300}, {640, 400});
        image(root, "Lobby", "button_green", {380, 120}, {640, 200}).set_active(false);
    }

    engine::SceneObject& image(engine::SceneObject& parent, const char* name, const char* sprite, engine::vec2 size,
                               engine::vec2 at) {
        engine::SceneObject& obj = world_.create_object(name, &parent);
        obj.set_local_position({at.x, at.y, 0});
        auto& img = obj.add_component<engine::Image>();
        img.sprite = sprite;
        img.size = size;
        return obj;
    }

    // The first frame as the window's renderer draws it, with the pictures made ahead or not.
    std::vector<Uint8> first_frame(int w, int h, std::unique_ptr<present::PicturesAhead> ahead) {
        Canvas canvas(w, h);
        present::Renderer renderer(canvas.renderer, world_.resources().roots(), world_.log());
        if (ahead) renderer.sprites().adopt(std::move(ahead));
        renderer.draw(world_);
        return canvas.pixels();
    }

    void restore_art() {
        for (const char* name : {"title_background", "logo", "button_green"})
            fs::copy_file(fs::path(BARN_ASSET_DIR) / "sprites" / svg(name),
                          fs::path(assets_.dir()) / "sprites" / svg(name), fs::copy_options::overwrite_existing);
    }
    void break_art() {
        for (const char* name : {"title_background", "logo"})
            assets_.file((fs::path("sprites") / svg(name)).string(), "<svg");
    }

    present_test::TempAssets assets_;
    engine::World world_;
};

TEST_F(PicturesAheadTest, TheFirstFrameTakesThemAndLooksTheSameAtEveryWindowSize) {
    struct Case {
        int w, h;
    } cases[] = {{1280, 720}, {1000, 700}, {1920, 1080}, {640, 360}, {1200, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        const std::vector<Uint8> drawn_here = first_frame(c.w, c.h, nullptr);

        auto ahead = std::make_unique<present::PicturesAhead>(world_, c.w, c.h);
        std::vector<std::string> files;
        for (auto& wanted : ahead->wanted()) files.push_back(fs::path(wanted.file.path).filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"logo.svg", "title_background.svg"}));

        // Made already: the files may go bad now without the frame noticing.
        break_art();
        world_.log().clear_captured();
        const std::vector<Uint8> drawn_ahead = first_frame(c.w, c.h, std::move(ahead));
        EXPECT_TRUE(drawn_here == drawn_ahead) << "the frame drawn with the pictures made ahead differs";
        for (auto& line : world_.log().captured()) ADD_FAILURE() << "logged: " << line.text;

        restore_art();
    }
}

// A picture that cannot be made ahead is made by the frame, which tells what is wrong with it.
TEST_F(PicturesAheadTest, ABrokenPictureIsLeftToTheFrameToTell) {
    break_art();
    auto ahead = std::make_unique<present::PicturesAhead>(world_, 1280, 720);
    first_frame(1280, 720, std::move(ahead));
    for (const char* file : {"title_background.svg", "logo.svg"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(std::any_of(world_.log().captured().begin(), world_.log().captured().end(), [&](auto& line) {
            return line.level == engine::Log::Level::error && line.text.find(file) != std::string::npos;
        }));
    }
}

}  // namespace
