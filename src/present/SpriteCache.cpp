/*
 * Turns sprite names and drawn sizes into textures, keeping one entry per name with its file's
 * bytes and its textures by size. get either makes a missing texture at once or, while deferring,
 * queues it and answers with a placeholder; rasterise_deferred then makes the queued ones in
 * parallel and uploads them one after another. A file that cannot be found, read or drawn leaves
 * its error in the entry, which stops further attempts. Each texture remembers the frame it was
 * last asked for, and end_frame and let_go_unasked use that to drop old ones.
 */
#include "present/SpriteCache.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>

#include "engine/asset_error.hpp"
#include "engine/log.hpp"
#include "present/Parallel.hpp"
#include "present/PicturesAhead.hpp"

namespace present {

namespace {

// Anything drawn smaller shares the picture of this size.
constexpr int smallest_size = 8;
constexpr unsigned long long sweep_every = KeptFrames::sweep_every;
// Pictures at least this many pixels large are looked over for clear stretches, in squares of this side.
constexpr int inked_from_pixels = 256 * 256, ink_square = 32;

// The stream only borrows the bytes of data, so data must outlive the call. Neither loader closes
// the stream here (IMG_Load_RW is told not to by its 0), so it is closed once for both. The size
// matters to SVG alone; a PNG comes at its own size.
SDL_Surface* surface_from_memory(const std::string& data, bool svg, int size) {
    SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
    if (!rw) return nullptr;
    SDL_Surface* s = svg ? IMG_LoadSizedSVG_RW(rw, size, size) : IMG_Load_RW(rw, 0);
    SDL_RWclose(rw);
    return s;
}

// Ends are exclusive, and pixels are read as 32-bit words, so the caller has to check the layout
// first.
bool any_ink(const SDL_Surface* s, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
        const Uint32* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
        for (int x = x0; x < x1; ++x)
            if (row[x] & s->format->Amask) return true;
    }
    return false;
}

// The parts of a large ARGB picture that hold any ink, as runs of inked squares along each band of
// squares; empty when the picture is small, clear nowhere worth skipping, or not in that layout.
std::vector<SDL_Rect> inked_parts(SDL_Surface* s) {
    std::vector<SDL_Rect> parts;
    if (s->format->format != SDL_PIXELFORMAT_ARGB8888 || s->w * s->h < inked_from_pixels || SDL_MUSTLOCK(s))
        return parts;
    long long inked_area = 0;
    for (int y = 0; y < s->h; y += ink_square) {
        const int y1 = std::min(s->h, y + ink_square);
        for (int x = 0; x < s->w;) {
            if (!any_ink(s, x, y, std::min(s->w, x + ink_square), y1)) {
                x += ink_square;
                continue;
            }
            // The square at x is known to hold ink, so the run grows by at least one square and
            // the outer loop always advances.
            int x1 = x;
            while (x1 < s->w && any_ink(s, x1, y, std::min(s->w, x1 + ink_square), y1)) x1 += ink_square;
            // Steps of whole squares can overshoot the edge: in a picture 300 wide a run reaching
            // 320 is cut back to 300.
            x1 = std::min(x1, s->w);
            parts.push_back({x, y, x1 - x, y1 - y});
            inked_area += static_cast<long long>(x1 - x) * (y1 - y);
            x = x1;
        }
    }
    // Worth it when at least a quarter of the picture is skipped.
    if (inked_area * 4 > static_cast<long long>(s->w) * s->h * 3) parts.clear();
    // For a 256 x 256 picture (65536 pixels) the parts survive up to 49152 inked pixels; one more
    // and the list is empty, meaning the whole picture is copied.
    return parts;
}

}  // namespace

// An SVG wins over a PNG of the same name. A missing or unreadable file is not thrown to the
// caller but described in error, so an empty error means that data was read.
SpriteFile SpriteFile::read(const engine::Resources& resources, const std::string& name) {
    SpriteFile f;
    std::string base = "sprites/" + name;
    if (auto p = resources.find_asset(base + ".svg")) {
        f.path = *p;
        f.svg = true;
    } else if (auto q = resources.find_asset(base + ".png")) {
        f.path = *q;
    } else {
        f.error = "sprite '" + name + "': no file " + base + ".svg (nor .png) in the asset folders";
        return f;
    }
    try {
        f.data = engine::Resources::read_file(f.path);
    } catch (const engine::AssetError& x) { f.error = "sprite '" + name + "': " + x.what(); }
    return f;
}

// Returns a surface the caller must free, or null with the reason in why. It changes nothing in
// the file itself, which lets rasterise_deferred run it on several threads.
SDL_Surface* SpriteFile::rasterise(int size, std::string& why) const {
    SDL_Surface* s = surface_from_memory(data, svg, size);
    if (!s) why = path + ": not a picture that can be drawn (" + IMG_GetError() + ")";
    return s;
}

// nanosvg's pictures come as RGBA bytes.
SurfaceFormatHold::SurfaceFormatHold() : format_(SDL_AllocFormat(SDL_PIXELFORMAT_ABGR8888)) {}

SurfaceFormatHold::~SurfaceFormatHold() {
    if (format_) SDL_FreeFormat(format_);
}

SpriteCache::SpriteCache(SDL_Renderer* renderer, std::vector<std::string> asset_roots, engine::Log& log)
    : renderer_(renderer), resources_(std::move(asset_roots)), log_(log) {
    IMG_Init(IMG_INIT_PNG);
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
        // The smaller of the two limits counts because SVGs are asked for as squares; a limit of 0
        // means the driver states none.
        if (info.max_texture_width > 0)
            max_size_ = std::min({max_size_, info.max_texture_width, info.max_texture_height});
        software_ = info.flags & SDL_RENDERER_SOFTWARE;
    }
}

// The renderer must still exist here, as destroying it takes its textures along.
SpriteCache::~SpriteCache() {
    for (auto& [name, e] : entries_)
        for (auto& [size, t] : e.sizes) SDL_DestroyTexture(t.texture);
}

// The drawn size in whole pixels: a texture as large as its picture on screen is copied without
// scaling, the cheapest copy there is. (Animations squash the picture, not its size: see Painter.)
int SpriteCache::bucket(float pixels) {
    // The 0.01 absorbs float noise: 40.005 stays 40 instead of becoming 41, while 40.2 does become
    // 41 and 3 is raised to 8.
    return std::clamp(static_cast<int>(std::ceil(pixels - 0.01f)), smallest_size, 8192);
}

size_t SpriteCache::texture_count() const {
    size_t n = 0;
    for (auto& [name, e] : entries_) n += e.sizes.size();
    return n;
}

// Works out the key as get does (a PNG has a single picture, under 0), but neither reads a file
// nor counts as a use.
bool SpriteCache::holds(const std::string& name, float pixels) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    const int size = it->second.file.svg ? std::min(bucket(pixels), max_size_) : 0;
    return it->second.sizes.count(size) != 0;
}

// The file is read on the first request only, and a failure is remembered just the same. deferred_
// keeps pointers to entries, so an entry must not move or be erased while it is queued.
SpriteCache::Entry& SpriteCache::entry(const std::string& name) {
    auto it = entries_.find(name);
    if (it != entries_.end()) return it->second;
    Entry& e = entries_[name];
    e.file = SpriteFile::read(resources_, name);
    return e;
}

// Takes over s and frees it on every path. If the conversion fails, the original surface is used
// as it is.
const SpriteTexture* SpriteCache::upload(Entry& e, int size, SDL_Surface* s) {
    // The software renderer blends an ARGB picture onto the window's pixels with its vector code,
    // and one in nanosvg's byte order with slower plain code that also rounds a little differently.
    if (software_ && s->format->format == SDL_PIXELFORMAT_ABGR8888)
        if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0)) SDL_FreeSurface(s), s = argb;
    SpriteTexture t{SDL_CreateTextureFromSurface(renderer_, s), s->w, s->h, frame_, ++pictures_made_, {}};
    // Must come before the surface is freed, since it reads the pixels.
    if (software_) t.inked = inked_parts(s);
    SDL_FreeSurface(s);
    if (!t.texture) {
        e.file.error = e.file.path + ": cannot make a texture (" + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
    return &(e.sizes[size] = t);
}

const SpriteTexture* SpriteCache::make(Entry& e, int size) {
    SDL_Surface* s = e.file.rasterise(size, e.file.error);
    return s ? upload(e, size, s) : nullptr;
}

// Returns null once the entry has an error, whatever the size, and logs that error a single time.
// The pointer is good only until the texture is let go.
const SpriteTexture* SpriteCache::get(const std::string& name, float pixels) {
    Entry& e = entry(name);
    int size = e.file.svg ? std::min(bucket(pixels), max_size_) : 0;
    const SpriteTexture* t = nullptr;
    if (e.file.error.empty()) {
        auto it = e.sizes.find(size);
        if (it != e.sizes.end()) {
            it->second.last_used = frame_;
            return &it->second;
        }
        if (deferring_) {
            // The same picture may be asked for many times in a frame; queueing it once gives one
            // surface and one upload.
            if (std::find(deferred_.begin(), deferred_.end(), std::make_pair(&e, size)) == deferred_.end())
                deferred_.emplace_back(&e, size);
            // Not null, so a caller can tell a picture still to come from one that failed.
            return &waiting_;
        }
        t = make(e, size);
    }
    if (!t && !e.logged) {
        e.logged = true;
        log_.error(e.file.error);
    }
    return t;
}

// Returns whether anything was queued, which tells the caller that new pictures may now be there
// to draw.
bool SpriteCache::rasterise_deferred() {
    if (deferred_.empty()) return false;
    std::vector<SDL_Surface*> surfaces(deferred_.size(), nullptr);
    std::vector<std::string> errors(deferred_.size());
    if (ahead_) {
        for (size_t i = 0; i < deferred_.size(); ++i)
            surfaces[i] = ahead_->take(deferred_[i].first->file.path, deferred_[i].second);
        ahead_.reset();  // what was made ahead and not asked for goes
    }
    std::vector<size_t> missing;
    for (size_t i = 0; i < deferred_.size(); ++i)
        if (!surfaces[i]) missing.push_back(i);
    SurfaceFormatHold hold;
    // Each job writes only its own slots of surfaces and errors, so no lock is needed; the entries
    // are changed after all jobs are done.
    run_in_parallel(missing.size(), [&](size_t k) {
        const size_t i = missing[k];
        surfaces[i] = deferred_[i].first->file.rasterise(deferred_[i].second, errors[i]);
    });
    // Uploading stays on the calling thread because SDL's renderer is not made for use from
    // several. When several sizes of one file fail, the first error is kept.
    for (size_t i = 0; i < deferred_.size(); ++i) {
        Entry& e = *deferred_[i].first;
        if (surfaces[i]) upload(e, deferred_[i].second, surfaces[i]);
        else if (e.file.error.empty()) e.file.error = errors[i];
    }
    deferred_.clear();
    return true;
}

// Empties the queue without making anything, so a later get for the same picture queues or makes
// it afresh.
std::vector<SpriteWanted> SpriteCache::take_deferred() {
    std::vector<SpriteWanted> wanted;
    for (auto& [e, size] : deferred_) wanted.push_back({e->file, size});
    deferred_.clear();
    return wanted;
}

void SpriteCache::adopt(std::unique_ptr<PicturesAhead> ahead) { ahead_ = std::move(ahead); }

// Only textures go; the entry keeps its file's bytes, so asking again rasterises without reading
// the disk.
template <class Unwanted>
void SpriteCache::let_go_where(Unwanted unwanted) {
    for (auto& [name, e] : entries_)
        for (auto it = e.sizes.begin(); it != e.sizes.end();) {
            if (!unwanted(it->second)) {
                ++it;
                continue;
            }
            SDL_DestroyTexture(it->second.texture);
            it = e.sizes.erase(it);
        }
}

void SpriteCache::end_frame() {
    if (++frame_ % sweep_every != 0) return;
    // Both conditions must hold: a picture used since scene_start_ stays however long it has been
    // idle, and an older one stays until it has been idle for more than keep_frames.
    let_go_where(
        [this](const SpriteTexture& t) { return t.last_used < scene_start_ && frame_ - t.last_used > keep_frames; });
}

void SpriteCache::let_go_unasked() {
    let_go_where([this](const SpriteTexture& t) { return t.last_used < scene_start_; });
}

// Any texture already held proves the file good; otherwise one is made at check_size to find out.
// Nothing is logged here, but a failure stays in the entry.
bool SpriteCache::check(const std::string& name, std::string& error) {
    Entry& e = entry(name);
    if (e.file.error.empty() && e.sizes.empty()) make(e, check_size);
    error = e.file.error;
    return e.file.error.empty();
}

// Goes past the entries and makes no texture; the caller owns the surface. The ending is compared
// exactly, so only a lower-case .svg is treated as SVG.
SDL_Surface* SpriteCache::load_surface(const std::string& path, int size, std::string& error) {
    try {
        SpriteFile f;
        f.path = path;
        f.data = engine::Resources::read_file(path);
        f.svg = path.size() > 4 && path.compare(path.size() - 4, 4, ".svg") == 0;
        return f.rasterise(size, error);
    } catch (const engine::AssetError& x) { error = x.what(); }
    return nullptr;
}

}  // namespace present
