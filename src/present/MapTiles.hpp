#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/math.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {
class TileMap;
struct Tile;
}  // namespace engine

namespace present {

class Painter;
class SpriteCache;

// The map's layers that lie under everything else, kept pre-drawn in square pieces of the world: a
// frame copies the pieces the view shows instead of every tile of every layer. Each frame the cells
// are compared with what the pieces hold, and only the cells that changed (a tree cut or broken) are
// drawn again, in every layer. Pieces are drawn as the view nears them (the ring of pieces around
// it ahead, one a frame) and let go soon after they leave that ring, at once when they are further:
// however the camera moves, the ground holds the view and its ring, about three screens of pixels.
// Pieces past the map's edge show the background alone and share one picture.
class MapTiles {
public:
    // World units along a piece's side: small enough that the ring around the view costs little more
    // than the view itself.
    static constexpr int piece_units = 4;
    // Frames a piece just outside the ring is kept (a walk often turns back).
    static constexpr unsigned long long keep_frames = 120;

    MapTiles(SDL_Renderer* renderer, Painter& painter, SpriteCache& sprites);
    ~MapTiles();
    MapTiles(const MapTiles&) = delete;
    MapTiles& operator=(const MapTiles&) = delete;

    // Whether this renderer can keep pieces (it draws into textures).
    bool usable() const { return usable_; }

    // Where the world lands on the output: world (0, 0) at `origin` pixels, y up, and the world box
    // the view shows.
    struct View {
        engine::vec2 origin;
        float pixels_per_unit;
        engine::vec2 min, max;
    };
    // Draws the layers, bottom first, over the background colour.
    void draw(const std::vector<const engine::TileMap*>& layers, engine::color background, const View& view);

    size_t piece_count() const { return pieces_.size(); }
    // The pixels of the pictures held for them (the blank pieces share one).
    size_t held_pixels() const;

private:
    using Key = std::pair<int, int>;  // a piece's lower-left corner in pieces
    struct Piece {
        SDL_Texture* texture = nullptr;  // the shared blank picture for a piece without tiles
        unsigned long long used = 0;     // the last frame it lay in the ring
    };
    // What one cell of a layer showed when it was drawn.
    struct Shown {
        const engine::Tile* tile;
        engine::color tint;
        bool operator==(const Shown&) const = default;
    };
    struct Layer {
        const engine::TileMap* map;
        engine::vec3 origin;
        unsigned long long version = ~0ull;  // the map's version when last compared
        engine::color tint{};
        std::vector<Shown> cells;
        int x0 = 0, y0 = 0, w = 0, h = 0;  // the cells' bounds
        Shown at(int x, int y) const;      // empty outside them
    };
    // The cells of a layer a world box touches, a cell beyond it on each side, within the map.
    struct Cells {
        int x0, y0, x1, y1;
    };
    static Cells cells_around(const engine::TileMap& map, engine::vec2 lo, engine::vec2 hi);

    void forget_all();
    // Compares the layers with what was drawn; the world boxes of the cells that changed.
    std::vector<std::pair<engine::vec2, engine::vec2>> changes(const std::vector<const engine::TileMap*>& layers,
                                                               engine::color background, float pixels_per_unit);
    void paint(const Key& key, SDL_Texture* target, engine::vec2 lo, engine::vec2 hi);
    // The world box a piece's picture covers (with the pixel it reaches into the next).
    std::pair<engine::vec2, engine::vec2> reach(const Key& key) const;
    bool holds_tiles(engine::vec2 lo, engine::vec2 hi) const;
    SDL_Texture* new_picture();
    SDL_Texture* make_piece(const Key& key);
    void let_go(Piece& p);

    SDL_Renderer* renderer_;
    Painter& painter_;
    SpriteCache& sprites_;
    bool usable_ = false;
    int piece_pixels_ = 0;
    std::uint32_t piece_format_;  // an SDL_PixelFormatEnum
    float pixels_per_unit_ = 0;
    engine::color background_{};
    std::vector<Layer> layers_;
    std::map<Key, Piece> pieces_;
    SDL_Texture* blank_ = nullptr;  // the background alone, shared by the pieces without tiles
    unsigned long long frame_ = 0;
};

}  // namespace present
