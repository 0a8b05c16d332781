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

// The map's layers that lie under everything else, kept pre-drawn in large square pieces of the
// world: a frame copies the few pieces the view shows instead of every tile of every layer. Each
// frame the cells are compared with what the pieces hold, and only the cells that changed (a tree
// cut or broken) are drawn again, in every layer. Pieces are drawn as the view nears them and let go
// once it is far away, so a big map costs the memory of a few screens.
class MapTiles {
public:
    // World units along a piece's side.
    static constexpr int piece_units = 8;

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

private:
    using Key = std::pair<int, int>;  // a piece's lower-left corner in pieces
    struct Piece {
        SDL_Texture* texture = nullptr;
        unsigned long long used = 0;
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

    void forget_all();
    // Compares the layers with what was drawn; the world boxes of the cells that changed.
    std::vector<std::pair<engine::vec2, engine::vec2>> changes(const std::vector<const engine::TileMap*>& layers,
                                                               engine::color background, float pixels_per_unit);
    void paint(const Key& key, SDL_Texture* target, engine::vec2 lo, engine::vec2 hi);
    SDL_Texture* make_piece(const Key& key);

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
    unsigned long long frame_ = 0;
};

}  // namespace present
