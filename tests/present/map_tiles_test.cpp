// The map's ground layers come from pre-drawn pieces: they must show what drawing every cell shows,
// follow the cells that change while one renderer keeps its pieces, and wherever the camera stands.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/tile_map.hpp"
#include "present/MapTiles.hpp"
#include "present/Painter.hpp"
#include "present/Renderer.hpp"
#include "present/SpriteCache.hpp"
#include "present_test_util.hpp"

namespace {

// A 1280 x 720 picture drawn by a renderer that lives as long as it does (as the window's does).
class Canvas {
public:
    explicit Canvas(engine::World& world)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888)),
          soft_(SDL_CreateSoftwareRenderer(surface_)),
          renderer_(std::make_unique<present::Renderer>(soft_, world.resources().roots(), world.log())) {}
    ~Canvas() {
        renderer_.reset();
        SDL_DestroyRenderer(soft_);
        SDL_FreeSurface(surface_);
    }
    void draw(engine::World& world) {
        renderer_->draw(world);
        SDL_RenderFlush(soft_);
    }
    Uint32 at(int x, int y) const {
        return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface_->pixels) + y * surface_->pitch)[x];
    }
    // Pixels that differ from the other picture, leaving out a box (x0, y0, x1, y1).
    int differences(const Canvas& o, SDL_Rect skip = {}) const {
        int n = 0;
        for (int y = 0; y < 720; ++y)
            for (int x = 0; x < 1280; ++x) {
                if (x >= skip.x && x < skip.x + skip.w && y >= skip.y && y < skip.y + skip.h) continue;
                n += (at(x, y) & 0xffffff) != (o.at(x, y) & 0xffffff);
            }
        return n;
    }

private:
    SDL_Surface* surface_;
    SDL_Renderer* soft_;
    std::unique_ptr<present::Renderer> renderer_;
};

class MapTilesTest : public ::testing::Test {
protected:
    MapTilesTest() : assets_("map_tiles") {
        // Half see-through, so that a layer shows whether the one under it was drawn first.
        assets_.file("sprites/glass.svg",
                     "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" viewBox=\"0 0 64 64\">"
                     "<circle cx=\"32\" cy=\"32\" r=\"26\" fill=\"#ff0000\" fill-opacity=\"0.5\"/></svg>");
        assets_.use_in(world_);
        world_.log().capture(true);
        world_.create_object("Main Camera").add_component<engine::Camera>().background = {0.2f, 0.4f, 0.6f, 1};
        ground_ = &layer("Ground", -20, {{0, "white", "g"}, {1, "green", "g"}});
        trees_ = &layer("Trees", -5, {{0, "glass", "tree"}, {1, "blue", "tree"}});
        for (int y = -20; y < 20; ++y)
            for (int x = -30; x < 30; ++x) {
                ground_->set_tile({x, y, 0}, (x * 7 + y * 3) % 5 == 0 ? 1 : 0);
                if ((x + 2 * y) % 3 == 0) trees_->set_tile({x, y, 0}, (x + y) % 4 == 0 ? 1 : 0);
            }
        ground_->clear_flags({2, 1, 0});
        ground_->set_color({2, 1, 0}, {1, 0.5f, 0.5f, 1});
        // A sprite standing on the farm, over the layers.
        auto& s = world_.create_object("Wolf");
        s.set_local_position({0.5f, 0.25f, 0});
        s.add_component<engine::SpriteRenderer>("red", engine::vec2{1, 1}, 10);
    }

    engine::TileMap& layer(const char* name, int order, std::vector<engine::Tile> tiles) {
        auto& map = world_.create_object(name).add_component<engine::TileMap>();
        map.order = order;
        map.set_tileset(std::move(tiles));
        return map;
    }
    void camera_at(engine::vec2 p) { world_.main_camera()->object().set_local_position({p.x, p.y, 0}); }

    present_test::TempAssets assets_;
    engine::World world_;
    engine::TileMap* ground_ = nullptr;
    engine::TileMap* trees_ = nullptr;
};

TEST_F(MapTilesTest, PiecesShowWhatDrawingEveryCellShows) {
    for (engine::vec2 at : {engine::vec2{0, 0}, engine::vec2{3.37f, -1.21f}, engine::vec2{-27.9f, 15.5f}}) {
        SCOPED_TRACE(testing::Message() << "camera at " << at.x << ", " << at.y);
        camera_at(at);
        Canvas pieces(world_);
        pieces.draw(world_);
        // A tiny sprite under the layers makes the renderer draw them cell by cell; it sits in the
        // top-left corner, which the comparison leaves out.
        auto& under = world_.create_object("Under");
        engine::vec3 cam = world_.main_camera()->object().position();
        under.set_local_position({cam.x - 9.9f, cam.y + 5.5f, 0});
        under.add_component<engine::SpriteRenderer>("red", engine::vec2{0.1f, 0.1f}, -100);
        Canvas cells(world_);
        cells.draw(world_);
        under.set_active(false);
        EXPECT_EQ(pieces.differences(cells, {0, 0, 40, 40}), 0);
    }
}

TEST_F(MapTilesTest, KeptPiecesFollowCutTreesAndAWalkingCamera) {
    Canvas kept(world_);
    kept.draw(world_);
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"a tree cut",
         [&] {
             trees_->remove_tile({3, 0, 0});
         }},
        {"a tree planted on a piece's edge",
         [&] {
             trees_->set_tile({8, 7, 0}, 1);
         }},
        {"a ground cell tinted",
         [&] {
             ground_->clear_flags({-1, -1, 0});
             ground_->set_color({-1, -1, 0}, {0, 0, 1, 1});
         }},
        {"the camera walks past a few pieces",
         [&] {
             camera_at({13.6f, 6.3f});
         }},
        {"a tree cut out of sight, then the camera back",
         [&] {
             trees_->remove_tile({0, 0, 0});
             camera_at({0.2f, 0.1f});
         }},
        {"a layer grows past its edge, in sight",
         [&] {
             camera_at({-27.9f, 15.5f});
             ground_->set_tile({-33, 18, 0}, 1);
             trees_->set_tile({-32, 21, 0}, 1);
         }},
        {"a layer shrinks, in sight",
         [&] {
             trees_->resize({{-29, -20, 0}, {50, 39, 1}});
         }},
        {"the map's tint",
         [&] {
             trees_->tint = {1, 1, 1, 0.5f};
         }},
        {"the background",
         [&] {
             world_.main_camera()->background = {0, 0, 0, 1};
         }},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        kept.draw(world_);
        Canvas fresh(world_);
        fresh.draw(world_);
        EXPECT_EQ(kept.differences(fresh), 0);
    }
}

// The pieces a walk, a flight or a view past the map's edge leaves held, in screens of pixels: the
// view and its ring when the camera rests, never more than the pieces two beyond the view while it
// moves, and one shared picture where there is nothing but the background.
TEST_F(MapTilesTest, TheGroundHoldsAboutTheViewAndItsRingWhereverTheCameraGoes) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surface);
    {
        present::SpriteCache sprites(soft, world_.resources().roots(), world_.log());
        present::Painter painter(soft, sprites);
        present::MapTiles ground(soft, painter, sprites);
        ASSERT_TRUE(ground.usable());
        const std::vector<const engine::TileMap*> layers{ground_, trees_};
        const double screen = 1280.0 * 720.0;
        auto draw_at = [&](engine::vec2 c) {
            ground.draw(layers, {0.2f, 0.4f, 0.6f, 1},
                        {{640 - c.x * 64, 360 + c.y * 64}, 64, {c.x - 10, c.y - 5.625f}, {c.x + 10, c.y + 5.625f}});
            return static_cast<double>(ground.held_pixels()) / screen;
        };
        auto rest_at = [&](engine::vec2 c) {
            double held = 0;
            for (unsigned long long f = 0; f <= present::MapTiles::keep_frames + 60; ++f) held = draw_at(c);
            return held;
        };
        struct Move {
            const char* what;
            engine::vec2 from, to;
            int frames;
        } moves[] = {
            {"a walk across the farm", {-25, -15}, {25, 15}, 600},
            {"a walk back along its edge", {25, -19}, {-25, -19}, 500},
            {"a flight from corner to corner", {25, 15}, {-25, -15}, 30},
        };
        EXPECT_LE(rest_at({0, 0}), 4) << "resting";
        for (const Move& m : moves) {
            SCOPED_TRACE(m.what);
            double most = 0;
            for (int f = 0; f <= m.frames; ++f) {
                const float k = static_cast<float>(f) / static_cast<float>(m.frames);
                most = std::max(most, draw_at(m.from + (m.to - m.from) * k));
            }
            EXPECT_LE(most, 6) << "on the way";
            EXPECT_LE(rest_at(m.to), 4) << "resting at the end";
        }
        rest_at({200, 200});
        EXPECT_GT(ground.piece_count(), 1u);
        EXPECT_EQ(ground.held_pixels(), 256u * 256u) << "past the edge the pieces share one picture";
    }
    SDL_DestroyRenderer(soft);
    SDL_FreeSurface(surface);
}

}  // namespace
