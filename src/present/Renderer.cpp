#include "present/Renderer.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/scene_manager.hpp"
#include "engine/scene_object.hpp"
#include "engine/shown_in.hpp"
#include "engine/sprite.hpp"
#include "engine/tile_map.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "present/FontSet.hpp"
#include "present/Letterbox.hpp"
#include "present/MapTiles.hpp"
#include "present/SpriteCache.hpp"

namespace present {

namespace {

constexpr float shake_pixels = 7;
constexpr float shake_seconds = 0.25f;  // how long a vibration lasts (the device's one-shot)
constexpr float pressed_shade = 0.75f;
constexpr float disabled_shade = 0.55f;
constexpr float min_text_shrink = 0.6f;  // a label's text is never drawn smaller than this share
// Frames of a new scene in which new pictures are rasterised together (see Renderer::draw).
constexpr long settling_frames = 120;
constexpr float mesh_rim_fade = 0.75f;  // how much of a mesh's alpha is gone at its rim

engine::color shaded(engine::color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Placement of an object's own rectangle: its world position, turn and mirroring.
Placement place(const engine::SceneObject& obj, engine::vec2 anchor, float pixels_per_unit) {
    engine::Affine m = obj.world_matrix();
    return {anchor, pixels_per_unit, m.rotation_degrees(), m.scale().x < 0, false};
}

engine::vec2 abs_scale(const engine::SceneObject& obj) {
    engine::vec2 s = obj.world_matrix().scale();
    return {std::fabs(s.x), std::fabs(s.y)};
}

float max_scale(const engine::SceneObject& obj) {
    engine::vec2 s = abs_scale(obj);
    return std::max(s.x, s.y);
}

struct CanvasRoot {
    int order;
    const engine::SceneObject* root;
};

// Whether a pass draws the object: a shown one always; a hidden one while preparing the scene, when
// it can be shown in it.
bool drawn(const engine::SceneObject& obj, bool preparing, const std::string& scene) {
    if (obj.active()) return true;
    if (!preparing) return false;
    auto* only = obj.get_component<engine::ShownIn>();
    return !only || only->in(scene);
}

// A canvas is the first object on a branch with a Canvas; everything below belongs to it.
void collect_canvases(const engine::SceneObject& obj, std::vector<CanvasRoot>& out, bool preparing,
                      const std::string& scene) {
    if (!drawn(obj, preparing, scene)) return;
    if (auto* c = obj.get_component<engine::Canvas>()) {
        out.push_back({c->sort_order, &obj});
        return;
    }
    for (auto& ch : obj.children()) collect_canvases(*ch, out, preparing, scene);
}

// There are no bones: the animation an actor plays moves the sprites below it in a way that reads at
// a glance. The names are the ones the game plays, matched exactly: the wolves' and towers' "run",
// "idle", "trap", "death" and "attack", the farmer's "Run" and "Idle", and those of the effects the
// stage's templates replay when they are shown: "pop" (a house's coins rising and fading), "cry" (a
// shaking bubble), "wave" (a ring spreading out), "alert" (a mark that jumps in and bobs), "dizzy"
// (stars swaying over a caught wolf), "chop" (the axe swinging), "build" (a house landing with a
// squash) and "dust" (puffs spreading from its base and settling). Other names stand still.
struct Motion {
    engine::vec2 offset;  // world units
    engine::vec2 scale{1, 1};
    float rotation = 0;  // degrees
    float alpha = 1;
    bool grounded = true;  // squashes keep the feet where they stand
};

constexpr float pi = 3.14159265f;

// A hop with a squash on landing and a little waddle, in a fixed set of poses a stride (about one
// a frame): every runner shows the same few pictures again and again, which the software renderer
// keeps rather than makes anew.
constexpr int run_poses = 32;

Motion running(float t) {
    Motion m;
    const float stride = 2 * pi / 12;
    const auto pose = static_cast<long long>(std::floor(t / stride * run_poses)) % run_poses;
    const float phase = 2 * pi * static_cast<float>(pose) / run_poses;
    float b = std::fabs(std::sin(phase));
    m.offset.y = 0.07f * b;
    m.scale = {1 + 0.05f * (1 - b), 1 - 0.05f * (1 - b)};
    m.rotation = 4 * std::sin(phase);
    return m;
}

Motion breathing(float t) {
    Motion m;
    m.scale = {1 - 0.012f * std::sin(t * 3.5f), 1 + 0.03f * std::sin(t * 3.5f)};
    return m;
}

// Caught: a fast shake that calms down over the animation.
Motion struggling(float t, float k) {
    Motion m;
    float a = 1 - 0.6f * k;
    m.offset.x = 0.07f * a * std::sin(t * 55);
    m.rotation = 7 * a * std::sin(t * 41);
    return m;
}

// Falls flat and fades out.
Motion dying(float k) {
    Motion m;
    m.alpha = 1 - 0.8f * k;
    m.scale = {1 + 0.1f * k, 1 - 0.25f * k};
    return m;
}

// Puffs up with every shot, twice a second.
Motion attacking(float t) {
    Motion m;
    float s = std::sin(std::fmod(t, 0.5f) / 0.5f * pi);
    float k = s * s;
    m.scale = {1 + 0.12f * k, 1 - 0.08f * k};
    return m;
}

// A coin that pops out, rises and fades in the last part of its second.
Motion popping(float k) {
    Motion m;
    m.grounded = false;
    m.offset.y = 0.6f * (1 - (1 - k) * (1 - k));
    float grow = std::min(1.0f, 0.4f + k / 0.15f * 0.6f);
    m.scale = {grow, grow};
    m.alpha = k < 0.6f ? 1 : std::max(0.0f, 1 - (k - 0.6f) / 0.4f);
    return m;
}

// A bubble that jumps in and shakes while the house cries.
Motion crying(float t) {
    Motion m;
    m.grounded = false;
    float grow = std::min(1.0f, 0.5f + t / 0.12f * 0.5f);
    float pulse = 1 + 0.12f * std::fabs(std::sin(t * 9));
    m.scale = {grow * pulse, grow * pulse};
    m.rotation = 14 * std::sin(t * 30);
    return m;
}

// A ring that spreads from the wolf and thins out.
Motion spreading(float k) {
    Motion m;
    m.grounded = false;
    float grow = 0.15f + 0.85f * (1 - (1 - k) * (1 - k));
    m.scale = {grow, grow};
    m.alpha = 1 - 0.75f * k;
    return m;
}

// A mark that jumps in, then bobs over the head.
Motion alerting(float t) {
    Motion m;
    m.grounded = false;
    float grow = std::min(1.0f, 0.3f + t / 0.15f * 0.7f);
    m.scale = {grow, grow};
    m.offset.y = 0.06f * std::fabs(std::sin(t * 7));
    return m;
}

// Stars over a caught wolf's head, swaying round.
Motion dizzy(float t) {
    Motion m;
    m.grounded = false;
    m.rotation = 16 * std::sin(t * 9);
    m.offset.x = 0.05f * std::cos(t * 9);
    return m;
}

// A building just put up: it lands squashed and springs to rest within 0.4 s.
Motion building(float t) {
    Motion m;
    if (t >= 0.4f) return m;
    float k = t / 0.4f;
    float s = (1 - k) * std::sin(k * pi * 2.5f);
    m.scale = {1 + 0.22f * s, 1 - 0.22f * s};
    return m;
}

// Dust kicked up by a landing building: it bursts out wide, drifts up a little and settles, gone
// by the end of the animation.
Motion settling(float k) {
    Motion m;
    m.grounded = false;
    const float out = 1 - (1 - k) * (1 - k);
    m.scale = {0.55f + 0.6f * out, 0.5f + 0.35f * out};
    m.offset.y = 0.12f * out;
    m.alpha = k < 0.35f ? 0.9f : std::max(0.0f, 0.9f * (1 - (k - 0.35f) / 0.65f));
    return m;
}

// The axe over the farmer's head, chopping.
Motion chopping(float t) {
    Motion m;
    m.grounded = false;
    float s = std::sin(t * 11);
    m.rotation = 30 * s * s - 10;
    return m;
}

Motion motion_named(const std::string& n, float t, float duration) {
    float k = duration > 0 ? std::clamp(t / duration, 0.0f, 1.0f) : 1;
    if (n == "run" || n == "Run") return running(t);
    if (n == "idle" || n == "Idle") return breathing(t);
    if (n == "trap") return struggling(t, k);
    if (n == "death") return dying(k);
    if (n == "attack") return attacking(t);
    if (n == "pop") return popping(k);
    if (n == "cry") return crying(t);
    if (n == "wave") return spreading(k);
    if (n == "alert") return alerting(t);
    if (n == "chop") return chopping(t);
    if (n == "build") return building(t);
    if (n == "dust") return settling(k);
    if (n == "dizzy") return dizzy(t);
    return {};
}

// The motion of the animation component (a skeleton or a state animator) moving a sprite.
Motion motion_of(const engine::Component* animation) {
    if (auto* s = dynamic_cast<const engine::Skeleton*>(animation))
        return motion_named(s->current(), static_cast<float>(s->elapsed()), static_cast<float>(s->duration));
    if (auto* a = dynamic_cast<const engine::StateAnimator*>(animation))
        return motion_named(a->state(), static_cast<float>(a->elapsed()), 1);
    return {};
}

// Where the grown glyphs go so that they sit evenly around the text. Wrapped texts fill the wrap
// width in both textures and are aligned inside it; single lines grow by the outline on each side.
engine::vec2 outline_shift(const TextTexture& text, const TextTexture& ring, engine::TextAlign align, int outline) {
    float o = static_cast<float>(outline), dw = static_cast<float>(text.width - ring.width);
    float x = align == engine::TextAlign::left ? -o : align == engine::TextAlign::right ? dw + o : dw / 2;
    return {x, -o};
}

}  // namespace

// The main camera's view: world points to output pixels, and the world box it shows.
struct Renderer::View {
    const engine::Camera* camera;
    const Letterbox* box;
    engine::vec2 shake;
    float pixels_per_unit;
    engine::vec2 min, max;

    engine::vec2 to_pixels(engine::vec3 p) const { return box->to_pixels(camera->world_to_screen(p).xy() + shake); }
    bool sees(engine::vec2 p, float radius) const {
        return p.x + radius >= min.x && p.x - radius <= max.x && p.y + radius >= min.y && p.y - radius <= max.y;
    }
};

// One thing of the world to draw in order: a sprite, a mesh or one cell of a tile map.
struct Renderer::Item {
    enum Kind { sprite, mesh, cell_of_map } kind;
    int order;
    float y;
    const engine::Component* component;
    engine::vec3i cell{};
    const engine::Tile* tile = nullptr;
    const engine::Component* animation = nullptr;  // the skeleton or state animator moving a sprite
};

Renderer::Renderer(SDL_Renderer* renderer, std::vector<std::string> asset_roots, engine::Log& log)
    : sdl_(renderer),
      log_(log),
      sprites_(std::make_unique<SpriteCache>(renderer, asset_roots, log)),
      fonts_(std::make_unique<FontSet>(renderer, asset_roots)),
      painter_(renderer, *sprites_),
      ground_(std::make_unique<MapTiles>(renderer, painter_, *sprites_)) {}

Renderer::~Renderer() = default;

// A jolt that dies away: full strength when the vibration begins, nothing when it ends.
engine::vec2 Renderer::shake_offset(double real_time, double shake_until) {
    if (real_time >= shake_until) return {};
    float t = static_cast<float>(real_time);
    float a = shake_pixels * std::clamp(static_cast<float>(shake_until - real_time) / shake_seconds, 0.2f, 1.0f);
    return {a * std::sin(t * 97 + 0.5f), a * std::cos(t * 71 + 0.5f)};
}

// In a scene's first frames, sprites first asked for in a frame are rasterised together on worker
// threads after a first pass, and the frame is drawn again with them: a new screen costs its
// largest picture, not the sum of all of them.
void Renderer::draw(engine::World& world) {
    // A new scene's first frame shows at once; the second prepares all the rest it holds.
    if (world.scenes().active_name() != scene_) {
        scene_ = world.scenes().active_name();
        sprites_->new_scene();
        prepare_pending_ = true;
        scene_frames_ = 0;
    } else if (prepare_pending_) {
        prepare_pending_ = false;
        prepare(world);
    }
    // Later in a scene a new picture is rare and small (a health bar at its next length, a wolf's
    // fall): it is rasterised where it is asked for, far cheaper than drawing the frame twice.
    const bool settling = scene_frames_++ < settling_frames;
    sprites_->defer(settling);
    draw_pass(world);
    sprites_->defer(false);
    if (settling && sprites_->rasterise_deferred()) draw_pass(world);
    sprites_->end_frame();
    painter_.end_frame();
}

std::vector<SpriteWanted> Renderer::pictures_wanted(engine::World& world, int width, int height) {
    listed_width_ = width, listed_height_ = height;
    sprites_->defer(true);
    draw_pass(world);
    sprites_->defer(false);
    listed_width_ = listed_height_ = 0;
    return sprites_->take_deferred();
}

// A pass over everything the scene holds, hidden or not (panels, effects, objects waiting off
// stage), asks for every picture it can show; they are rasterised together on the workers, and the
// scene keeps them while it lasts, so that showing them later never waits. What earlier scenes
// left and this one cannot show is let go first, so that the two scenes' pictures are never held
// together. It runs in the scene's second frame, behind the first one shown (the logo, the stage
// under its opening camera move). The pass's drawing is cleared by the frame's own.
void Renderer::prepare(engine::World& world) {
    sprites_->defer(true);
    everything_ = true;
    draw_pass(world);
    everything_ = false;
    sprites_->defer(false);
    sprites_->let_go_unasked();
    sprites_->rasterise_deferred();
}

void Renderer::draw_pass(engine::World& world) {
    int w = listed_width_, h = listed_height_;
    if (w == 0) SDL_GetRendererOutputSize(sdl_, &w, &h);
    Letterbox box(w, h);
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_SetRenderDrawBlendMode(sdl_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(sdl_, 0, 0, 0, 255);
    SDL_RenderClear(sdl_);
    SDL_Rect canvas{static_cast<int>(std::lround(box.left())), static_cast<int>(std::lround(box.top())),
                    static_cast<int>(std::lround(box.width())), static_cast<int>(std::lround(box.height()))};
    SDL_RenderSetClipRect(sdl_, &canvas);
    draw_world(world, box);
    draw_canvases(world, box);
    SDL_RenderSetClipRect(sdl_, nullptr);
}

// ---- the world -------------------------------------------------------------------------------

void Renderer::draw_world(engine::World& world, const Letterbox& box) {
    const engine::Camera* cam = world.main_camera();
    if (!cam || !cam->object().active()) return;
    painter_.fill({{box.left(), box.top() + box.height()}, box.scale()},
                  {0, 0, Letterbox::canvas_width, Letterbox::canvas_height}, cam->background);
    View view{cam,
              &box,
              shake_offset(world.time().real_time, world.device().shake_until),
              cam->pixels_per_unit() * box.scale(),
              {},
              {}};
    engine::vec3 c = cam->object().position();
    float margin = shake_pixels / cam->pixels_per_unit();
    view.min = {c.x - cam->half_width() - margin, c.y - cam->half_height - margin};
    view.max = {c.x + cam->half_width() + margin, c.y + cam->half_height + margin};

    std::vector<Item> items;
    std::vector<const engine::Label*> labels;
    std::vector<const engine::TileMap*> maps;
    for (auto& r : world.roots()) collect(*r, view, items, labels, maps, nullptr);
    draw_ground(maps, items, view);
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.order != b.order ? a.order < b.order : a.y > b.y; });
    for (auto& item : items) draw_item(item, view);
    draw_debug_lines(world.debug(), view);
    for (auto* l : labels) {
        const engine::SceneObject& obj = l->object();
        engine::vec2 s = abs_scale(obj);
        draw_label(*l, place(obj, view.to_pixels(obj.position()), view.pixels_per_unit),
                   LocalRect::around({l->size.x * s.x, l->size.y * s.y}, l->pivot),
                   l->font_size * s.y * view.pixels_per_unit);
    }
}

void Renderer::draw_debug_lines(const engine::DebugDraw& debug, const View& view) {
    for (const engine::DebugDraw::Line& l : debug.lines())
        painter_.line(view.to_pixels(l.from), view.to_pixels(l.to), l.tint);
}

void Renderer::draw_ground(std::vector<const engine::TileMap*>& maps, std::vector<Item>& items, const View& view) {
    int lowest = std::numeric_limits<int>::max();
    for (const Item& i : items) lowest = std::min(lowest, i.order);
    // In drawing order; maps of one order do not overlap on this farm, and keep the tree's order.
    std::stable_sort(maps.begin(), maps.end(), [](auto* a, auto* b) { return a->order < b->order; });
    std::vector<const engine::TileMap*> ground;
    for (const engine::TileMap* m : maps) {
        if (ground_->usable() && m->order < lowest && (ground.empty() || ground.back()->order <= m->order))
            ground.push_back(m);
        else add_tiles(*m, view, items);
    }
    if (ground.empty()) return;
    engine::vec2 origin = view.to_pixels({0, 0, 0});
    ground_->draw(ground, view.camera->background, {origin, view.pixels_per_unit, view.min, view.max});
}

void Renderer::collect(const engine::SceneObject& obj, const View& view, std::vector<Item>& items,
                       std::vector<const engine::Label*>& labels, std::vector<const engine::TileMap*>& maps,
                       const engine::Component* animation) const {
    if (!drawn(obj, everything_, scene_)) return;
    if (auto* own = obj.get_component<engine::Skeleton>()) animation = own;
    else if (auto* states = obj.get_component<engine::StateAnimator>()) animation = states;
    const float y = obj.position().y;
    for (auto& comp : obj.components()) {
        const engine::Component* c = comp.get();
        if (auto* s = dynamic_cast<const engine::SpriteRenderer*>(c)) {
            engine::vec2 sc = abs_scale(obj);
            float radius = (std::fabs(s->size.x) + std::fabs(s->size.y)) * std::max(sc.x, sc.y);
            if ((s->visible || everything_) && !s->sprite.empty() &&
                (everything_ || view.sees(obj.position().xy(), radius)))
                items.push_back({Item::sprite, s->order, y, c, {}, nullptr, animation});
        } else if (auto* m = dynamic_cast<const engine::MeshDisplay*>(c)) {
            // A shape left to be made is made only for a view that reaches where it can lie.
            const bool shown =
                m->shape_pending()
                    ? everything_ || view.sees(obj.world_matrix().apply(engine::vec3(m->pending_centre())).xy(),
                                               m->pending_reach() * max_scale(obj))
                    : !m->triangles.empty();
            if (m->visible && shown) items.push_back({Item::mesh, m->order, y, c});
        } else if (auto* t = dynamic_cast<const engine::TileMap*>(c)) {
            maps.push_back(t);
        } else if (auto* l = dynamic_cast<const engine::Label*>(c)) {
            if (l->world_space) labels.push_back(l);
        }
    }
    for (auto& ch : obj.children()) collect(*ch, view, items, labels, maps, animation);
}

void Renderer::add_tiles(const engine::TileMap& map, const View& view, std::vector<Item>& items) const {
    const engine::BoundsInt& b = map.cell_bounds();
    engine::vec3i lo = map.world_to_cell(view.min), hi = map.world_to_cell(view.max);
    int x0 = std::max(lo.x - 1, b.x_min()), x1 = std::min(hi.x + 1, b.x_max() - 1);
    int y0 = std::max(lo.y - 1, b.y_min()), y1 = std::min(hi.y + 1, b.y_max() - 1);
    for (int y = y1; y >= y0; --y)
        for (int x = x0; x <= x1; ++x) {
            const engine::Tile* tile = map.get_tile({x, y, 0});
            if (!tile || tile->sprite.empty()) continue;
            items.push_back({Item::cell_of_map, map.order, map.cell_center({x, y, 0}).y, &map, {x, y, 0}, tile});
        }
}

void Renderer::draw_item(const Item& item, const View& view) {
    switch (item.kind) {
        case Item::sprite:
            return draw_sprite(static_cast<const engine::SpriteRenderer&>(*item.component), item.animation, view);
        case Item::mesh: return draw_mesh(*item.component, view);
        case Item::cell_of_map:
            return draw_tile(static_cast<const engine::TileMap&>(*item.component), item.cell, *item.tile, view);
    }
}

void Renderer::draw_sprite(const engine::SpriteRenderer& s, const engine::Component* animation, const View& view) {
    const engine::SceneObject& obj = s.object();
    engine::vec2 sc = abs_scale(obj);
    float fill = std::clamp(s.fill_amount, 0.0f, 1.0f);
    Motion m = motion_of(animation);
    if (fill <= 0 || m.alpha <= 0) return;
    engine::color tint = s.tint;
    tint.a *= m.alpha;
    engine::vec2 size{s.size.x * sc.x * m.scale.x, s.size.y * sc.y * m.scale.y};
    engine::vec2 offset = m.offset;
    if (m.grounded) offset.y += (m.scale.y - 1) * s.size.y * sc.y * s.pivot.y;  // the bottom edge stays put
    Placement at = place(obj, view.to_pixels(obj.position() + engine::vec3(offset)), view.pixels_per_unit);
    at.rotation += m.rotation;
    const float still = std::max(std::fabs(s.size.x * sc.x), std::fabs(s.size.y * sc.y)) * view.pixels_per_unit;
    painter_.sprite(s.sprite, at, LocalRect::around(size, s.pivot), {0, 0, fill, 1}, tint, still);
}

void Renderer::draw_tile(const engine::TileMap& map, engine::vec3i cell, const engine::Tile& tile, const View& view) {
    Placement at{view.to_pixels(map.cell_center(cell)), view.pixels_per_unit};
    painter_.sprite(tile.sprite, at, LocalRect::around(map.cell_size, {0.5f, 0.5f}), {},
                    map.tint * map.get_color(cell));
}

void Renderer::draw_mesh(const engine::Component& c, const View& view) {
    auto& mesh = static_cast<const engine::MeshDisplay&>(c);
    mesh.shape_now();
    if (mesh.triangles.empty()) return;
    engine::Affine m = mesh.object().world_matrix();
    std::vector<engine::vec2> points;
    points.reserve(mesh.vertices.size());
    for (auto v : mesh.vertices) points.push_back(view.to_pixels(m.apply(engine::vec3(v))));
    if (!painter_.in_sight(points)) return;  // a wolf's cone away from the view
    // A fan: strongest at its first vertex (a wolf's eyes), fading to a soft rim.
    std::vector<float> fade(points.size(), 1);
    float reach = 0;
    for (auto p : points) reach = std::max(reach, engine::distance(p, points.front()));
    if (reach > 0)
        for (size_t i = 0; i < points.size(); ++i)
            fade[i] = 1 - mesh_rim_fade * engine::distance(points[i], points.front()) / reach;
    painter_.triangles(points, mesh.triangles, mesh.tint, fade);
}

// ---- the canvases ----------------------------------------------------------------------------

void Renderer::draw_canvases(engine::World& world, const Letterbox& box) {
    std::vector<CanvasRoot> canvases;
    for (auto& r : world.roots()) collect_canvases(*r, canvases, everything_, scene_);
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasRoot& a, const CanvasRoot& b) { return a.order < b.order; });
    for (auto& c : canvases) draw_widgets(*c.root, box);
}

void Renderer::draw_widgets(const engine::SceneObject& obj, const Letterbox& box) {
    if (!drawn(obj, everything_, scene_)) return;
    for (auto& c : obj.components()) draw_widget(*c, box);
    for (auto& ch : obj.children()) draw_widgets(*ch, box);
}

void Renderer::draw_widget(const engine::Component& c, const Letterbox& box) {
    auto* w = dynamic_cast<const engine::Widget*>(&c);
    if (!w) return;
    const engine::SceneObject& obj = c.object();
    engine::vec2 s = abs_scale(obj);
    Placement at = place(obj, box.to_pixels(obj.position().xy()), box.scale());
    LocalRect r = LocalRect::around({w->size.x * s.x, w->size.y * s.y}, w->pivot);
    if (auto* l = dynamic_cast<const engine::Label*>(w)) {
        if (!l->world_space) draw_label(*l, at, r, l->font_size * s.y * box.scale());
    } else if (auto* b = dynamic_cast<const engine::Button*>(w)) {
        float shade = !b->interactable ? disabled_shade : b->pressed ? pressed_shade : 1;
        draw_image(*b, at, r, shaded(b->tint, shade));
    } else if (auto* i = dynamic_cast<const engine::Image*>(w)) {
        draw_image(*i, at, r, i->tint);
    } else if (auto* sl = dynamic_cast<const engine::Slider*>(w)) {
        painter_.sprite(sl->back_sprite, at, r, {}, engine::color::white());
        float v = std::clamp(sl->value, 0.0f, 1.0f);
        if (v > 0) painter_.sprite(sl->fill_sprite, at, r, {0, 0, v, 1}, sl->fill_tint);
    }
}

void Renderer::draw_image(const engine::Image& img, const Placement& at, LocalRect r, engine::color tint) {
    if (img.keep_aspect && !img.sprite.empty()) {
        float pixels = std::max(r.width(), r.height()) * at.pixels_per_unit;
        if (float a = painter_.aspect(img.sprite, pixels); a > 0) {
            float w = std::min(r.width(), r.height() * a), h = w / a;
            float cx = (r.x0 + r.x1) / 2, cy = (r.y0 + r.y1) / 2;
            r = {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
        }
    }
    float amount = std::clamp(img.fill_amount, 0.0f, 1.0f);
    switch (img.fill) {
        case engine::FillMethod::none: return painter_.sprite(img.sprite, at, r, {}, tint);
        case engine::FillMethod::horizontal:
            if (amount > 0) painter_.sprite(img.sprite, at, r, {0, 0, amount, 1}, tint);
            return;
        case engine::FillMethod::vertical:
            if (amount > 0) painter_.sprite(img.sprite, at, r, {0, 0, 1, amount}, tint);
            return;
        case engine::FillMethod::radial: return painter_.sprite_radial(img.sprite, at, r, amount, tint);
    }
}

// Text sits in the label's rectangle: aligned left, centred or right, centred vertically, lines
// wrapped at the rectangle's width. A text that wraps into more lines than the rectangle holds is
// drawn smaller, down to a floor, so that long sentences (English ones run long) stay in their box.
// Labels are not turned.
void Renderer::draw_label(const engine::Label& label, const Placement& at, LocalRect r, float font_pixels) {
    if (label.text.empty() || label.tint.a <= 0 || font_pixels < 1) return;
    // The fonts are looked for with the first text: what is wrong with them is told then, once.
    if (!std::exchange(fonts_told_, true) && !fonts_->error().empty()) log_.error("fonts: " + fonts_->error());
    float k = at.pixels_per_unit;
    TextStyle style{static_cast<int>(std::lround(font_pixels)), label.bold,
                    std::max(0, static_cast<int>(std::lround(r.width() * k))), label.align, 0};
    const TextTexture* t = fonts_->text(label.text, style);
    if (!t) return;
    const float box_height = r.height() * k;
    const int floor_size = std::max(1, static_cast<int>(std::lround(style.size * min_text_shrink)));
    auto overflows = [&](const TextTexture& text) {
        return text.height > box_height * 1.05f && text.height > fonts_->line_height(style.size, style.bold) * 1.5f;
    };
    while (overflows(*t) && style.size > floor_size) {
        style.size = std::max(floor_size, static_cast<int>(style.size * 0.92f));
        const TextTexture* smaller = fonts_->text(label.text, style);
        if (!smaller) return;
        t = smaller;
    }
    float left = at.anchor.x + r.x0 * k, right = at.anchor.x + r.x1 * k;
    float mid_y = at.anchor.y - (r.y0 + r.y1) / 2 * k;
    float x = label.align == engine::TextAlign::left    ? left
              : label.align == engine::TextAlign::right ? right - t->width
                                                        : (left + right - t->width) / 2;
    engine::vec2 top_left{x, mid_y - t->height / 2.0f};
    if (label.outline.a > 0) {
        TextStyle ring = style;
        ring.outline = std::max(1, style.size / 14);
        if (const TextTexture* o = fonts_->text(label.text, ring)) {
            engine::color oc = label.outline;
            oc.a *= label.tint.a;
            painter_.text(*o, top_left + outline_shift(*t, *o, label.align, ring.outline), oc);
        }
    }
    painter_.text(*t, top_left, label.tint);
}

}  // namespace present
