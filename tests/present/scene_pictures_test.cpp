// What a scene keeps rasterised: everything it can show, ready before it is shown, and nothing that
// only other scenes show; an earlier scene's pictures are let go before the new scene's are made.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/scene_manager.hpp"
#include "engine/scene_object.hpp"
#include "engine/shown_in.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "present/Renderer.hpp"
#include "present/SpriteCache.hpp"
#include "present_test_util.hpp"

namespace {

// Draws a world through a present::Renderer onto an off-screen SDL surface and asks the renderer's
// sprite cache which pictures it holds. The constructor builds one front object that survives
// scene loads and registers a builder for each of two scenes. enter() loads a scene and runs
// frames, and each frame calls the draw callback, which gives the renderer its chance to prepare
// and release pictures. holds() then looks a picture up by name and width.
class ScenePicturesTest : public ::testing::Test {
protected:
    ScenePicturesTest()
        : assets_("scene_pictures"),
          surface_(SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888)),
          soft_(SDL_CreateSoftwareRenderer(surface_)) {
        // One picture name per page, so a name found in the cache tells exactly which page it was
        // prepared for.
        for (const char* name : {"lobby_art", "pause_art", "menu_art", "stage_art", "stage_panel"})
            assets_.flat(name, "#336699");
        assets_.use_in(world_);
        world_.log().capture(true);
        renderer_ = std::make_unique<present::Renderer>(soft_, world_.resources().roots(), world_.log());
        // The callback reaches through this to renderer_, so it must be cleared before the
        // renderer goes, as the destructor does.
        world_.set_draw([this] { renderer_->draw(world_); });
        // Kept across the switches, as a front end is: its lobby page shows in the menu only, its
        // pause page anywhere.
        engine::SceneObject& front = world_.create_object("Front");
        front.add_component<engine::Canvas>(10);
        world_.keep_alive(front);
        engine::SceneObject& lobby = page(front, "Lobby", "lobby_art", {200, 100});
        lobby.add_component<engine::ShownIn>(std::vector<std::string>{"Menu"});
        lobby.set_active(false);  // opened from the menu
        // Inactive and without a ShownIn, so this picture is expected in both scenes although it
        // is never on screen.
        page(front, "Pause", "pause_art", {300, 150}).set_active(false);
        world_.scenes().register_builder("Menu", [this](engine::World& w) {
            engine::SceneObject& root = w.create_object("MenuRoot");
            root.add_component<engine::Canvas>(0);
            page(root, "Art", "menu_art", {400, 200});
        });
        world_.scenes().register_builder("Stage", [this](engine::World& w) {
            engine::SceneObject& root = w.create_object("StageRoot");
            root.add_component<engine::Canvas>(0);
            page(root, "Art", "stage_art", {500, 250});
            page(root, "Result", "stage_panel", {600, 300}).set_active(false);  // shown at the end
        });
    }
    ~ScenePicturesTest() override {
        // The order matters: the callback goes before the renderer it uses, that renderer before
        // the SDL renderer it was built on, and the surface last because soft_ draws into it.
        world_.set_draw(nullptr);
        renderer_.reset();
        SDL_DestroyRenderer(soft_);
        SDL_FreeSurface(surface_);
    }

    // Each page gets its own width, which the test repeats in holds(): {200, 100} here is looked
    // up as 200 there.
    engine::SceneObject& page(engine::SceneObject& parent, const char* name, const char* sprite, engine::vec2 size) {
        engine::SceneObject& obj = world_.create_object(name, &parent);
        obj.set_local_position({640, 360, 0});
        obj.add_component<engine::Image>().sprite = sprite;
        obj.get_component<engine::Image>()->size = size;
        return obj;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world_.frame(1.0 / 60);
    }
    // A failed ASSERT leaves only this helper; the calling test carries on with its own checks.
    void enter(const char* scene) {
        world_.scenes().load(scene);
        frames(3);  // the switch, the scene's first frame, and the one that prepares the rest
        ASSERT_EQ(world_.scenes().active_name(), scene);
    }
    bool holds(const char* sprite, float pixels) { return renderer_->sprites().holds(sprite, pixels); }

    // Members are initialised in this order, so surface_ must stay above soft_, whose initialiser
    // uses it.
    present_test::TempAssets assets_;
    engine::World world_;
    SDL_Surface* surface_;
    SDL_Renderer* soft_;
    std::unique_ptr<present::Renderer> renderer_;
};

TEST_F(ScenePicturesTest, AScenePreparesWhatItCanShowAndLetsGoWhatOnlyOthersShow) {
    // Menu comes twice so that the last step shows both the stage pictures released and the menu
    // pictures made again.
    struct Step {
        const char* scene;
        bool lobby, pause, menu, stage, stage_panel;
    } steps[] = {
        {"Menu", true, true, true, false, false},
        {"Stage", false, true, false, true, true},
        {"Menu", true, true, true, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.scene);
        enter(s.scene);
        EXPECT_EQ(holds("lobby_art", 200), s.lobby) << "the lobby page, hidden in the stage";
        EXPECT_EQ(holds("pause_art", 300), s.pause) << "the hidden pause page";
        EXPECT_EQ(holds("menu_art", 400), s.menu);
        EXPECT_EQ(holds("stage_art", 500), s.stage);
        EXPECT_EQ(holds("stage_panel", 600), s.stage_panel) << "the stage's hidden result panel";
    }
}

}  // namespace
