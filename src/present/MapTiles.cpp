/*
 * Draws the ground by copying cached square pictures of it, and repaints only the parts of them
 * whose cells changed. Each draw() first lets changes() compare the layers with the cells
 * remembered in layers_, then repaints the pieces touched, makes those lacking, copies the visible
 * ones and drops the distant ones. Painting reads the remembered cells, not the maps' current
 * ones, so changes() has to run before any piece is painted. A piece owns its texture unless that
 * is blank_, which many pieces may point to and which is destroyed only in forget_all().
 */
#include "present/MapTiles.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "present/Painter.hpp"
#include "present/RendererChoice.hpp"
#include "present/SpriteCache.hpp"

namespace present {

namespace {

// Rounds down rather than towards zero: -0.5 with d = 4 gives piece -1, where a plain cast would
// put it in piece 0.
int floor_div(float v, int d) { return static_cast<int>(std::floor(v / static_cast<float>(d))); }

}  // namespace

MapTiles::MapTiles(SDL_Renderer* renderer, Painter& painter, SpriteCache& sprites)
    : renderer_(renderer), painter_(painter), sprites_(sprites), piece_format_(SDL_PIXELFORMAT_ARGB8888) {
    usable_ = renderer_ && SDL_RenderTargetSupported(renderer_);
    // SDL's software renderer draws into the window's pixels, which have no alpha: pieces without
    // alpha are copied there as they are, where pieces with alpha are converted pixel by pixel.
    if (usable_ && is_software_renderer(renderer_)) piece_format_ = SDL_PIXELFORMAT_RGB888;
}

MapTiles::~MapTiles() { forget_all(); }

void MapTiles::forget_all() {
    for (auto& [key, p] : pieces_) let_go(p);
    pieces_.clear();
    // Destroyed once, after the pieces that shared it have been let go.
    if (blank_) SDL_DestroyTexture(blank_);
    blank_ = nullptr;
}

void MapTiles::let_go(Piece& p) {
    if (p.texture != blank_) SDL_DestroyTexture(p.texture);
    p.texture = nullptr;
}

size_t MapTiles::held_pixels() const {
    // The shared picture counts once, however many pieces show it.
    size_t n = blank_ ? 1 : 0;
    for (auto& [key, p] : pieces_) n += p.texture != blank_;
    return n * static_cast<size_t>(piece_pixels_) * static_cast<size_t>(piece_pixels_);
}

// Returns the world boxes to repaint. If the layers, their positions, the background or the scale
// differ, it drops every piece instead and returns no boxes, as nothing is left to repaint and
// draw() makes the pieces anew.
std::vector<std::pair<engine::vec2, engine::vec2>> MapTiles::changes(const std::vector<const engine::TileMap*>& layers,
                                                                     engine::color background, float pixels_per_unit) {
    bool same = layers.size() == layers_.size() && background == background_ && pixels_per_unit == pixels_per_unit_;
    for (size_t i = 0; same && i < layers.size(); ++i)
        same = layers[i] == layers_[i].map && layers[i]->object().position() == layers_[i].origin;
    std::vector<std::pair<engine::vec2, engine::vec2>> boxes;
    if (!same) {
        forget_all();
        layers_.clear();
        background_ = background;
        pixels_per_unit_ = pixels_per_unit;
        // At a scale of whole pixels a unit the pieces meet exactly; otherwise each reaches one
        // pixel into the next, so that rounding their corners leaves no seam.
        const float side = piece_units * pixels_per_unit;
        // At 32 pixels a unit the side is 128; at 32.1 it is 128.4, which becomes 129 + 1 = 130.
        piece_pixels_ = static_cast<int>(std::ceil(side)) + (side == std::floor(side) ? 0 : 1);
    }
    layers_.resize(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        const engine::TileMap& map = *layers[i];
        Layer& l = layers_[i];
        // An unchanged version and tint skip the scan of the cells, so this relies on the version
        // changing with the map's contents.
        if (same && l.version == map.version() && l.tint == map.tint) continue;
        l.version = map.version();
        l.tint = map.tint;
        l.map = &map;
        l.origin = map.object().position();
        const engine::BoundsInt& b = map.cell_bounds();
        const int w = std::max(0, b.size.x), h = std::max(0, b.size.y);
        auto changed = [&](int x, int y) {
            engine::vec3 lo = map.cell_to_world({x, y, 0});
            boxes.push_back({lo.xy(), lo.xy() + map.cell_size});
        };
        // Compared by place, so that a layer that grew or shrank repaints only the cells that changed.
        std::vector<Shown> cells(static_cast<size_t>(w) * static_cast<size_t>(h), Shown{nullptr, {}});
        // k counts row by row from the lowest, the order in which Layer::at() reads the cells
        // back.
        size_t k = 0;
        for (int y = b.y_min(); y < b.y_max(); ++y)
            for (int x = b.x_min(); x < b.x_max(); ++x, ++k) {
                // A tile without a sprite is stored as none, so it does not keep a piece from
                // being blank.
                const engine::Tile* t = map.get_tile({x, y, 0});
                cells[k] = {t && !t->sprite.empty() ? t : nullptr, map.tint * map.get_color({x, y, 0})};
                // l still holds the old cells and bounds here; they are replaced only after both
                // comparisons.
                if (same && !(cells[k] == l.at(x, y))) changed(x, y);
            }
        // Finds the cells that fell outside the bounds when the map shrank; only those that showed
        // a tile need repainting.
        for (int y = l.y0; same && y < l.y0 + l.h; ++y)
            for (int x = l.x0; x < l.x0 + l.w; ++x)
                if (!b.contains({x, y, 0}) && l.at(x, y).tile) changed(x, y);
        l.cells = std::move(cells);
        l.x0 = b.x_min(), l.y0 = b.y_min(), l.w = w, l.h = h;
    }
    return boxes;
}

MapTiles::Shown MapTiles::Layer::at(int x, int y) const {
    if (x < x0 || y < y0 || x >= x0 + w || y >= y0 + h) return {nullptr, {}};
    // With x0 = -2, y0 = 1 and w = 10, cell (0, 2) is at index 1 * 10 + 2 = 12.
    return cells[static_cast<size_t>(y - y0) * static_cast<size_t>(w) + static_cast<size_t>(x - x0)];
}

// Redraws the world box lo to hi inside one piece, in every layer, and leaves the rest of its
// picture alone through the clip rectangle.
void MapTiles::paint(const Key& key, SDL_Texture* target, engine::vec2 lo, engine::vec2 hi) {
    const float k = pixels_per_unit_;
    // The piece's top left corner in the world, which is pixel (0, 0) of its picture. For piece
    // (0, 0) that is (0, 4), so at 32 pixels a unit world (1, 3) lands on pixel (32, 32).
    const engine::vec2 corner{static_cast<float>(key.first * piece_units),
                              static_cast<float>((key.second + 1) * piece_units)};
    auto to_piece = [&](engine::vec2 p) { return engine::vec2{(p.x - corner.x) * k, (corner.y - p.y) * k}; };
    SDL_SetRenderTarget(renderer_, target);
    engine::vec2 a = to_piece({lo.x, hi.y}), b = to_piece({hi.x, lo.y});
    // Rounded outwards to whole pixels, so those the box covers only in part are redrawn too.
    SDL_Rect clip{static_cast<int>(std::floor(a.x)), static_cast<int>(std::floor(a.y)), 0, 0};
    clip.w = static_cast<int>(std::ceil(b.x)) - clip.x;
    clip.h = static_cast<int>(std::ceil(b.y)) - clip.y;
    SDL_RenderSetClipRect(renderer_, &clip);
    // Opaque black replaces the old pixels first; otherwise a see-through background would let the
    // previous picture show.
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderFillRect(renderer_, &clip);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    Placement whole{{0, 0}, 1};
    painter_.fill(whole,
                  {static_cast<float>(clip.x), static_cast<float>(-clip.y - clip.h),
                   static_cast<float>(clip.x + clip.w), static_cast<float>(-clip.y)},
                  background_);
    for (const Layer& l : layers_) {
        const engine::TileMap& map = *l.map;
        const Cells c = cells_around(map, lo, hi);
        const LocalRect rect = LocalRect::around(map.cell_size, {0.5f, 0.5f});
        // Rows go from top to bottom, so where sprites overlap the lower row covers the one above
        // it.
        for (int y = c.y1; y >= c.y0; --y)
            for (int x = c.x0; x <= c.x1; ++x) {
                const Shown& s = l.at(x, y);
                if (!s.tile) continue;
                painter_.sprite(s.tile->sprite, {to_piece(map.cell_center({x, y, 0}).xy()), k}, rect, {}, s.tint);
            }
    }
    SDL_SetRenderTarget(renderer_, nullptr);
}

// The upper bounds are exclusive, hence the - 1: on a map of cells 0 to 9, a box over cells 8 to
// 12 gives 7 to 9. A box far off the map gives a first cell past the last, and the callers' loops
// do nothing.
MapTiles::Cells MapTiles::cells_around(const engine::TileMap& map, engine::vec2 lo, engine::vec2 hi) {
    const engine::BoundsInt& bounds = map.cell_bounds();
    engine::vec3i c0 = map.world_to_cell(engine::vec3(lo)), c1 = map.world_to_cell(engine::vec3(hi));
    return {std::max(c0.x - 1, bounds.x_min()), std::max(c0.y - 1, bounds.y_min()),
            std::min(c1.x + 1, bounds.x_max() - 1), std::min(c1.y + 1, bounds.y_max() - 1)};
}

// The picture hangs from the piece's top left corner, so any extra width reaches right and down:
// 130 pixels at 32.1 a unit cover about 4.05 units, and the box starts about 0.05 below the piece.
std::pair<engine::vec2, engine::vec2> MapTiles::reach(const Key& key) const {
    engine::vec2 lo{static_cast<float>(key.first * piece_units), static_cast<float>(key.second * piece_units)};
    const float side = static_cast<float>(piece_pixels_) / pixels_per_unit_;
    return {{lo.x, lo.y + piece_units - side}, {lo.x + side, lo.y + piece_units}};
}

// Looks at the same cells that paint() would draw for this box, so a piece found blank really has
// no tile to paint.
bool MapTiles::holds_tiles(engine::vec2 lo, engine::vec2 hi) const {
    for (const Layer& l : layers_) {
        const Cells c = cells_around(*l.map, lo, hi);
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x)
                if (l.at(x, y).tile) return true;
    }
    return false;
}

SDL_Texture* MapTiles::new_picture() {
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, piece_format_, SDL_TEXTUREACCESS_TARGET, piece_pixels_, piece_pixels_);
    if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);  // the pieces are opaque: a copy, not a blend
    return t;
}

// Nothing but the background looks the same in every piece: one picture serves them all.
SDL_Texture* MapTiles::make_piece(const Key& key) {
    auto [lo, hi] = reach(key);
    const bool blank = !holds_tiles(lo, hi);
    if (blank && blank_) return blank_;
    SDL_Texture* t = new_picture();
    if (!t) return nullptr;
    paint(key, t, lo, hi);
    // From now on blank_ owns this picture, and let_go() leaves it alone.
    if (blank) blank_ = t;
    return t;
}

void MapTiles::draw(const std::vector<const engine::TileMap*>& layers, engine::color background, const View& view) {
    ++frame_;
    SDL_Rect clip{};
    // Painting pieces sets clip rectangles of its own, so the caller's is kept here and put back
    // before the copying.
    const bool clipped = SDL_RenderIsClipEnabled(renderer_);
    SDL_RenderGetClipRect(renderer_, &clip);
    // The pieces hold finished pictures: their tiles are rasterised now, whatever the frame defers.
    const bool deferring = sprites_.deferring();
    sprites_.defer(false);
    for (auto& [lo, hi] : changes(layers, background, view.pixels_per_unit)) {
        // The small step back keeps a cell that ends on a piece's border out of the next piece:
        // for 3 to 4, floor_div(3.9999, 4) is 0, not 1.
        for (int ky = floor_div(lo.y, piece_units); ky <= floor_div(hi.y - 1e-4f, piece_units); ++ky)
            for (int kx = floor_div(lo.x, piece_units); kx <= floor_div(hi.x - 1e-4f, piece_units); ++kx) {
                auto it = pieces_.find({kx, ky});
                if (it == pieces_.end()) continue;
                // A blank piece that gains a tile gets a picture of its own, made again below.
                if (it->second.texture == blank_) pieces_.erase(it);
                else paint(it->first, it->second.texture, lo, hi);
            }
    }
    const int kx0 = floor_div(view.min.x, piece_units), kx1 = floor_div(view.max.x, piece_units);
    const int ky0 = floor_div(view.min.y, piece_units), ky1 = floor_div(view.max.y, piece_units);
    // One piece around the view is drawn ahead a frame, so that walking on rarely waits for one.
    bool ahead_done = false;
    for (int ky = ky0 - 1; ky <= ky1 + 1; ++ky)
        for (int kx = kx0 - 1; kx <= kx1 + 1; ++kx) {
            const bool seen = kx >= kx0 && kx <= kx1 && ky >= ky0 && ky <= ky1;
            auto it = pieces_.find({kx, ky});
            if (it == pieces_.end()) {
                // Pieces in view are all made at once; only those in the ring wait their turn.
                if (!seen && ahead_done) continue;
                SDL_Texture* t = make_piece({kx, ky});
                // Sharing the blank picture costs no painting, so it does not use up the frame's
                // turn.
                ahead_done = ahead_done || (!seen && t != blank_);
                // A piece whose texture could not be made is not stored, so the next frame tries
                // again.
                if (!t) continue;
                it = pieces_.emplace(Key{kx, ky}, Piece{t, frame_}).first;
            }
            // Pieces in the ring are marked as well as those in view, so a piece's age counts from
            // when it leaves the ring.
            it->second.used = frame_;
        }
    sprites_.defer(deferring);
    SDL_RenderSetClipRect(renderer_, clipped ? &clip : nullptr);
    for (int ky = ky0; ky <= ky1; ++ky)
        for (int kx = kx0; kx <= kx1; ++kx) {
            auto it = pieces_.find({kx, ky});
            if (it == pieces_.end()) continue;
            // Output y points down, so the piece's top edge, ky + 1, sets the position: with
            // origin.y 720 and 32 pixels a unit, piece row 0 starts at 720 - 128 = 592.
            SDL_Rect dst{static_cast<int>(std::lround(view.origin.x + kx * piece_units * pixels_per_unit_)),
                         static_cast<int>(std::lround(view.origin.y - (ky + 1) * piece_units * pixels_per_unit_)),
                         piece_pixels_, piece_pixels_};
            SDL_RenderCopy(renderer_, it->second.texture, nullptr, &dst);
        }
    // Kept: the ring, and for a while the pieces just outside it.
    for (auto it = pieces_.begin(); it != pieces_.end();) {
        const auto [kx, ky] = it->first;
        // The ring ends one piece past the view, so 2 allows one more piece beyond it.
        const bool near = kx >= kx0 - 2 && kx <= kx1 + 2 && ky >= ky0 - 2 && ky <= ky1 + 2;
        if (near && frame_ - it->second.used <= keep_frames) {
            ++it;
            continue;
        }
        let_go(it->second);
        // erase() returns the next entry, so the loop goes on without touching the removed one.
        it = pieces_.erase(it);
    }
}

}  // namespace present
