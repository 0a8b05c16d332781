#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math.hpp"
#include "present/Painter.hpp"

struct SDL_Renderer;

namespace engine {
class DebugDraw;
class Camera;
class Component;
class Image;
class Label;
class Log;
class SceneObject;
class SpriteRenderer;
class TileMap;
class World;
struct Tile;
}  // namespace engine

namespace present {

class FontSet;
class Letterbox;
class MapTiles;
class SpriteCache;
struct SpriteWanted;

// Draws a world onto an SDL renderer: the 1280 x 720 canvas letterboxed in the output, the main
// camera's view of tile maps, sprites and meshes (by order, then the lower object on top), world
// labels, then every canvas by sort order with its widgets in tree order. Only shown objects and
// visible components are drawn; the animation a skeleton or a state animator plays moves the sprites
// below it, and meshes fade from their first vertex to their rim. It only reads the world.
class Renderer {
public:
    Renderer(SDL_Renderer* renderer, std::vector<std::string> asset_roots, engine::Log& log);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    void draw(engine::World& world);
    // The pictures a frame drawn now on an output of this size would ask for that are not
    // rasterised yet, found by drawing it so with the sprites held back (the renderer's own output
    // can be as small as a pixel): nothing is rasterised, and they are not kept asked for.
    std::vector<SpriteWanted> pictures_wanted(engine::World& world, int width, int height);

    SpriteCache& sprites() { return *sprites_; }
    FontSet& fonts() { return *fonts_; }

    // The shake of the world view (canvas pixels) at this real time while the device vibrates.
    static engine::vec2 shake_offset(double real_time, double shake_until);

private:
    struct View;
    struct Item;

    void prepare(engine::World& world);
    void draw_pass(engine::World& world);
    void draw_world(engine::World& world, const Letterbox& box);
    // The developer's overlay, over the world and under its labels.
    void draw_debug_lines(const engine::DebugDraw& debug, const View& view);
    void collect(const engine::SceneObject& obj, const View& view, std::vector<Item>& items,
                 std::vector<const engine::Label*>& labels, std::vector<const engine::TileMap*>& maps,
                 const engine::Component* animation) const;
    // Tile maps under every other item come from the pre-drawn pieces; the others are drawn by cell.
    void draw_ground(std::vector<const engine::TileMap*>& maps, std::vector<Item>& items, const View& view);
    void add_tiles(const engine::TileMap& map, const View& view, std::vector<Item>& items) const;
    void draw_item(const Item& item, const View& view);
    void draw_sprite(const engine::SpriteRenderer& s, const engine::Component* animation, const View& view);
    void draw_tile(const engine::TileMap& map, engine::vec3i cell, const engine::Tile& tile, const View& view);
    void draw_mesh(const engine::Component& mesh, const View& view);

    void draw_canvases(engine::World& world, const Letterbox& box);
    void draw_widgets(const engine::SceneObject& obj, const Letterbox& box);
    void draw_widget(const engine::Component& c, const Letterbox& box);
    void draw_image(const engine::Image& img, const Placement& at, LocalRect r, engine::color tint);
    void draw_label(const engine::Label& label, const Placement& at, LocalRect r, float font_pixels);

    SDL_Renderer* sdl_;
    engine::Log& log_;
    std::unique_ptr<SpriteCache> sprites_;
    std::unique_ptr<FontSet> fonts_;
    Painter painter_;
    std::unique_ptr<MapTiles> ground_;
    std::string scene_;  // the scene shown
    bool prepare_pending_ = false;
    long scene_frames_ = 0;                     // frames drawn of it
    bool everything_ = false;                   // the preparing pass: hidden objects and widgets too
    bool fonts_told_ = false;                   // what is wrong with the fonts is in the log
    int listed_width_ = 0, listed_height_ = 0;  // the output size pictures_wanted draws for
};

}  // namespace present
