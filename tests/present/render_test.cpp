// The renderer, checked on headless screenshots: pixels where the world and the widgets must show.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/log.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/tile_map.hpp"
#include "engine/widgets.hpp"
#include "present/Renderer.hpp"
#include "present/Screenshot.hpp"
#include "present_test_util.hpp"

namespace {

using present_test::near;
using present_test::Picture;
using present_test::Rgb;

const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, white{255, 255, 255};
const engine::color background{0.2f, 0.4f, 0.6f, 1};
// The camera's background in bytes: 0.2, 0.4 and 0.6 of 255 are 51, 102 and 153. The two must
// change together.
const Rgb bg{51, 102, 153};

// Each test fills world_ through the helpers, calls shot() to render it, and compares single
// pixels with what the positions predict. The camera made here stays at the origin unless a test
// moves it.
class RenderTest : public ::testing::Test {
protected:
    RenderTest() : assets_("render") {
        assets_.use_in(world_);
        world_.log().capture(true);
        auto& cam = world_.create_object("Main Camera").add_component<engine::Camera>();
        cam.background = background;
    }

    // A sprite at a world position (64 pixels per unit, world (0, 0) at picture (640, 360)).
    engine::SpriteRenderer& sprite(const std::string& name, engine::vec2 at, engine::vec2 size = {1, 1},
                                   int order = 0) {
        // The object takes its sprite's name, so several objects in one test may share a name;
        // tests hold on to the returned reference instead.
        auto& obj = world_.create_object(name);
        obj.set_local_position({at.x, at.y, 0});
        return obj.add_component<engine::SpriteRenderer>(name, size, order);
    }

    engine::SceneObject& canvas(int sort_order = 0) {
        auto& obj = world_.create_object("Canvas");
        obj.add_component<engine::Canvas>(sort_order);
        return obj;
    }

    // A widget whose lower-left corner sits at a canvas point.
    template <class W>
    W& widget(engine::SceneObject& parent, engine::vec2 corner, engine::vec2 size) {
        auto& obj = world_.create_object("w", &parent);
        // Canvas y counts up and picture rows count down, so a widget from canvas y 300 to 400
        // covers picture rows 320 to 420.
        obj.set_local_position({corner.x, corner.y, 0});
        auto& w = obj.add_component<W>();
        w.size = size;
        w.pivot = {0, 0};
        return w;
    }

    // Goes through a real PNG file, overwritten by each call; the returned Picture holds its own
    // pixels, so earlier shots stay valid. The checks are EXPECTs because gtest's ASSERTs need a
    // function returning void.
    std::unique_ptr<Picture> shot() {
        std::string png = assets_.path("shot.png"), error;
        EXPECT_TRUE(present::save_screenshot(world_, png, error)) << error;
        auto p = std::make_unique<Picture>(png);
        EXPECT_TRUE(p->loaded());
        EXPECT_EQ(p->width(), 1280);
        EXPECT_EQ(p->height(), 720);
        return p;
    }

    // Declared before world_ so that it is destroyed after it: the folder stays on disk for the
    // world's whole life.
    present_test::TempAssets assets_;
    engine::World world_;
};

TEST_F(RenderTest, WorldSpritesTilesAndMeshesLandWhereTheCameraShowsThem) {
    sprite("red", {2, 1});
    auto& split = sprite("split", {-3, 0}, {2, 1});
    // The sprite spans picture columns 384 to 512 around 448, so the samples at 416 and 480 fall
    // one in each half.
    split.object().set_local_scale({-1, 1, 1});  // mirrored: the blue half shows on the left
    // World (5, -3) is picture (960, 552). The sprite reaches right and up from there, so column
    // 990 is inside and 950 outside; centred, it would cover both.
    sprite("green", {5, -3}).pivot = {0, 0};     // the object's position is the sprite's lower-left corner
    auto& cropped = sprite("red", {-6, 3}, {2, 1});
    // The full sprite would cover columns 192 to 320. Half of it ends at 256, between the samples
    // at 230 and 290.
    cropped.fill_amount = 0.5f;
    // Equal orders: the lower object is drawn on top; a higher order wins whatever the height.
    sprite("red", {0, 3});
    // This square and the red one before it share picture point (650, 170). It stands 0.2 units
    // lower, so blue must win there.
    sprite("blue", {0.3f, 2.8f});
    sprite("red", {3, -1}, {1, 1}, 5);
    // Lower than its red partner, which would put it on top at equal orders; order 5 against 0
    // must decide first at (850, 435).
    sprite("blue", {3.3f, -1.2f}, {1, 1}, 0);
    // Nothing of hidden objects or invisible components.
    sprite("green", {-2, -3}).object().set_active(false);
    sprite("green", {-4, -3}).visible = false;

    auto& ground = world_.create_object("Ground").add_component<engine::TileMap>();
    ground.set_tileset({{0, "white", "ground"}});
    ground.set_tile({-9, -5, 0}, 0);
    ground.set_tile({-8, -5, 0}, 0);
    // Only this cell has its flags cleared, so the same colour call tints it and leaves its
    // neighbour white.
    ground.clear_flags({-9, -5, 0});
    ground.set_color({-9, -5, 0}, {0, 1, 0, 1});
    ground.set_color({-8, -5, 0}, {0, 1, 0, 1});  // locked cell: keeps its look

    auto& mesh = world_.create_object("View Mesh").add_component<engine::MeshDisplay>();
    mesh.object().set_local_position({7, 3, 0});
    mesh.vertices = {{0, 0}, {2, 0}, {0, 2}};
    mesh.triangles = {0, 1, 2, 0, 1, 7};  // the second triangle is out of range and skipped
    // The first vertex is at picture (1088, 168). Ten pixels right and up from it the opacity is
    // still about 0.45: red is 51 + 0.45 * 204, close to 142. Near the rim it is about 0.16,
    // giving 84.
    mesh.tint = {1, 0, 0, 0.5f};

    auto p = shot();
    struct Case {
        const char* what;
        int x, y;
        Rgb expected;
    } cases[] = {
        {"background", 10, 10, bg},
        {"sprite centre", 768, 296, red},
        {"mirrored left half", 416, 360, blue},
        {"mirrored right half", 480, 360, red},
        {"pivot at the corner", 990, 520, green},
        {"left of the pivoted sprite", 950, 520, bg},
        {"kept half of the crop", 230, 168, red},
        {"cropped half", 290, 168, bg},
        {"lower object on top", 650, 170, blue},
        {"higher order on top", 850, 435, red},
        {"hidden object", 512, 552, bg},
        {"invisible sprite", 384, 552, bg},
        {"tinted cell", 96, 660, green},
        {"locked cell", 160, 660, white},
        // Meshes fade from their first vertex (half the tint's alpha there) to a faint rim.
        {"mesh by its first vertex", 1098, 158, {142, 57, 85}},
        {"mesh near its rim", 1146, 110, {84, 85, 128}},
    };
    for (auto& c : cases) EXPECT_TRUE(near(p->at(c.x, c.y), c.expected, 14)) << c.what << ": " << p->at(c.x, c.y);
}

// A mesh whose shape waits for drawing (a wolf's cone) is made when the view reaches its area, and
// only then; one made empty draws nothing.
TEST_F(RenderTest, AMeshLeftToBeShapedIsMadeOnlyWhenItsAreaIsInView) {
    // Stands in for the game's shape makers: it counts how often it is asked and fills the mesh it
    // was given. When empty it still sets vertices but no triangles, so nothing can be drawn.
    struct Shaper : engine::MeshShaper {
        engine::MeshDisplay* display = nullptr;
        bool empty = false;
        int made = 0;
        void shape_mesh() override {
            ++made;
            display->vertices = {{0, 0}, {2, 0}, {0, 2}};
            display->triangles = empty ? std::vector<int>{} : std::vector<int>{0, 1, 2};
        }
    };
    struct Case {
        const char* what;
        engine::vec2 at, centre;
        float reach;
        bool empty, made;
    };
    // The view reaches 640 / 64 = 10 units to each side. At 12 a reach of 3 comes back to 9, which
    // is in view; at 14 it stops at 11, which is not.
    const Case cases[] = {
        {"in view", {7, 3}, {1, 1}, 2, false, true},
        {"past the right edge, reaching in", {12, 0}, {0, 0}, 3, false, true},
        {"past the right edge, out of reach", {14, 0}, {0, 0}, 3, false, false},
        {"far away", {100, 100}, {1, 1}, 3, false, false},
        {"made empty", {7, 3}, {1, 1}, 2, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& obj = world_.create_object("Cone");
        obj.set_local_position({c.at.x, c.at.y, 0});
        auto& mesh = obj.add_component<engine::MeshDisplay>();
        mesh.tint = {1, 0, 0, 0.5f};
        Shaper shaper;
        shaper.display = &mesh;
        shaper.empty = c.empty;
        // The shape is only promised here; the area given is a centre relative to the object and a
        // reach around it, and the screenshot below decides whether the shaper runs.
        mesh.defer_shape(shaper, c.centre, c.reach);
        auto p = shot();
        EXPECT_EQ(shaper.made, c.made ? 1 : 0);
        EXPECT_EQ(mesh.shape_pending(), !c.made);
        // Only the cases at x 7 put the mesh under this point, and there the background must show
        // exactly when the shape was made empty.
        if (c.at.x == 7) {  // the fan's first vertex lands at picture (1088, 168)
            EXPECT_EQ(near(p->at(1098, 158), bg, 14), c.empty);
        }
        shot();
        EXPECT_EQ(shaper.made, c.made ? 1 : 0) << "made once, kept until left to be made again";
        // The shaper ends with this pass of the loop while the mesh lives on in the world. Hiding
        // the object and settling its shape keep later shots from calling a shaper that is gone,
        // and from showing this mesh.
        obj.set_active(false);
        mesh.shape_made();
    }
}

TEST_F(RenderTest, TilesJoinWithoutGapsWhereverTheCameraStands) {
    auto& ground = world_.create_object("Ground").add_component<engine::TileMap>();
    ground.set_tileset({{0, "white", "ground"}});
    // Covers x 0 to 60 and y 0 to 40. The view is 20 by 11.25 units, so it stays inside for each
    // camera position below (the last sees x 0.37 to 20.37), and a pixel that is not white can
    // only be a gap.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) ground.set_tile({x, y, 0}, 0);
    for (engine::vec2 at : {engine::vec2{24, 16}, engine::vec2{30.5f, 12.3f}, engine::vec2{10.37f, 6}}) {
        world_.main_camera()->object().set_local_position({at.x, at.y, 0});
        auto p = shot();
        int gaps = 0;
        // Full rows cross each upright seam and full columns each level one, so a gap one pixel
        // wide is met although two thirds of the lines are skipped in each sweep.
        for (int y = 0; y < 720; y += 3)
            for (int x = 0; x < 1280; ++x) gaps += !near(p->at(x, y), white, 4);
        for (int x = 0; x < 1280; x += 3)
            for (int y = 0; y < 720; ++y) gaps += !near(p->at(x, y), white, 4);
        EXPECT_EQ(gaps, 0) << "camera at " << at.x << ", " << at.y;
    }
}

TEST_F(RenderTest, CanvasWidgetsUseBottomLeftCanvasPixels) {
    auto& ui = canvas();
    widget<engine::Image>(ui, {0, 0}, {100, 100}).sprite = "red";
    auto& half = widget<engine::Image>(ui, {300, 300}, {200, 100});
    half.sprite = "red";
    // The image spans columns 300 to 500, so half of it ends at 400, between the samples at 350
    // and 450.
    half.fill = engine::FillMethod::horizontal;
    half.fill_amount = 0.5f;
    auto& low = widget<engine::Image>(ui, {600, 300}, {100, 100});
    low.sprite = "red";
    // The image covers picture rows 320 to 420 and fills from the bottom: rows 370 to 420 stay, so
    // 400 is red and 340 shows the background.
    low.fill = engine::FillMethod::vertical;
    low.fill_amount = 0.5f;
    auto& clock = widget<engine::Image>(ui, {650, 100}, {100, 100});
    clock.sprite = "red";
    // The centre is at picture (700, 570). The samples lie 25 pixels from it both ways, in three
    // of the quarters, and only the top right one may be red.
    clock.fill = engine::FillMethod::radial;  // a quarter from twelve o'clock, clockwise
    clock.fill_amount = 0.25f;
    auto& bar = widget<engine::Slider>(ui, {800, 300}, {200, 40});
    bar.back_sprite = "white";
    bar.fill_sprite = "red";
    // A quarter of the 200 pixels ends the fill at column 850: 820 shows the fill and 950 the
    // back.
    bar.value = 0.25f;
    auto& off = widget<engine::Button>(ui, {100, 400}, {80, 80});
    off.sprite = "white";
    // A white sprite shows its shading directly: the disabled button is expected at 140 of 255,
    // about 0.55, and the pressed one at 191, about 0.75.
    off.interactable = false;
    auto& down = widget<engine::Button>(ui, {200, 400}, {80, 80});
    down.sprite = "white";
    down.pressed = true;
    widget<engine::Button>(ui, {300, 400}, {80, 80}).sprite = "white";
    auto& panel = widget<engine::Image>(ui, {400, 400}, {80, 80});  // no sprite: a plain tinted panel
    panel.tint = {0, 0, 1, 1};
    widget<engine::Image>(ui, {500, 400}, {80, 80}).object().set_active(false);
    // A later canvas with a lower sort order is still drawn below.
    auto& top = canvas(5);
    widget<engine::Image>(top, {1000, 500}, {100, 100}).sprite = "blue";
    // Made after the blue canvas and placed on the same spot, so drawing by creation order would
    // leave red on top.
    auto& under = canvas(0);
    widget<engine::Image>(under, {1000, 500}, {100, 100}).sprite = "red";

    auto p = shot();
    struct Case {
        const char* what;
        int x, y;
        Rgb expected;
    } cases[] = {
        {"image at the bottom left", 20, 700, red},
        {"above that image", 20, 600, bg},
        {"kept left of a horizontal fill", 350, 370, red},
        {"cut right of a horizontal fill", 450, 370, bg},
        {"kept bottom of a vertical fill", 650, 400, red},
        {"cut top of a vertical fill", 650, 340, bg},
        {"radial quarter: top right", 725, 545, red},
        {"radial quarter: top left", 675, 545, bg},
        {"radial quarter: bottom right", 725, 595, bg},
        {"slider fill", 820, 400, red},
        {"slider back", 950, 400, white},
        {"disabled button is darker", 140, 280, {140, 140, 140}},
        {"pressed button is darker", 240, 280, {191, 191, 191}},
        {"plain button", 340, 280, white},
        {"plain panel", 440, 280, blue},
        {"hidden widget", 540, 280, bg},
        {"higher sort order on top", 1050, 170, blue},
    };
    for (auto& c : cases) EXPECT_TRUE(near(p->at(c.x, c.y), c.expected, 14)) << c.what << ": " << p->at(c.x, c.y);
}

TEST_F(RenderTest, LabelsDrawKoreanAndEnglishTextInTheirRectangle) {
    auto& ui = canvas();
    auto& label = widget<engine::Label>(ui, {900, 600}, {360, 100});
    label.text = "골드 Gold 1000";
    label.font_size = 40;
    // Black text with a white outline gives two kinds of pixels that can be counted apart from the
    // background.
    label.tint = engine::color::black();
    label.outline = {1, 1, 1, 1};
    auto& world_label = world_.create_object("Number").add_component<engine::Label>();
    world_label.world_space = true;
    world_label.text = "12";
    world_label.font_size = 1;
    world_label.size = {2, 1.5f};
    world_label.object().set_local_position({-5, -2, 0});

    auto p = shot();
    // Sorts pixels by the sum of their channels: below 120 is text, above 700 is outline. The
    // background sums to 306 and counts as neither.
    auto count_dark = [&](int x0, int y0, int x1, int y1, int& light) {
        int dark = 0;
        light = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb c = p->at(x, y);
                dark += c.r + c.g + c.b < 120;
                light += c.r + c.g + c.b > 700;
            }
        return dark;
    };
    int outline = 0;
    EXPECT_GT(count_dark(900, 20, 1260, 120, outline), 300) << "the text";
    EXPECT_GT(outline, 100) << "its white outline";
    // The outline rings the text evenly: as much of it left of the text as right of it.
    int dark_l = 9999, dark_r = -1, light_l = 9999, light_r = -1;
    // Finds the outermost columns of text and outline. The start values lie outside the picture,
    // so the first match replaces them; the scan is 20 pixels wider than the label on each side,
    // so an outline that leaves the rectangle is still measured.
    for (int y = 20; y < 120; ++y)
        for (int x = 880; x < 1280; ++x) {
            Rgb c = p->at(x, y);
            if (c.r + c.g + c.b < 120) dark_l = std::min(dark_l, x), dark_r = std::max(dark_r, x);
            if (c.r + c.g + c.b > 700) light_l = std::min(light_l, x), light_r = std::max(light_r, x);
        }
    // The outline must stick out on the left at all before its width there is compared with the
    // right, or two missing outlines would pass as even.
    EXPECT_GT(dark_l - light_l, 0);
    EXPECT_NEAR(dark_l - light_l, light_r - dark_r, 1);
    int none = 0;
    // The label ends at picture row 120, so rows 130 to 200 must hold no text; the light count is
    // not used.
    EXPECT_EQ(count_dark(900, 130, 1260, 200, none), 0) << "below the label's rectangle";
    // World text is white by default, centred on its object at world (-5, -2) = picture (320, 488).
    int light = 0;
    // The label's 2 by 1.5 units are 128 by 96 pixels, and this box is exactly that rectangle
    // around (320, 488).
    count_dark(256, 440, 384, 536, light);
    EXPECT_GT(light, 50);
}

// A renderer kept over frames (texts cached) must draw a label as it is now: each change of its
// text, size, colour, outline or alignment shows the same pixels a fresh renderer draws.
TEST_F(RenderTest, AChangedLabelShowsWhatAFreshRendererShows) {
    auto& ui = canvas();
    auto& label = widget<engine::Label>(ui, {100, 500}, {500, 120});
    label.text = "Gold 1";
    label.font_size = 40;
    label.outline = {0, 0, 0, 1};
    SDL_Surface* kept_surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* kept_soft = SDL_CreateSoftwareRenderer(kept_surface);
    // Copies the surface as one unbroken run, which needs rows without padding: a pitch of exactly
    // four bytes per pixel.
    auto pixels = [](SDL_Surface* s) {
        const auto* p = static_cast<const Uint32*>(s->pixels);
        return std::vector<Uint32>(p, p + s->w * s->h);
    };
    // Builds a new surface and renderer each time, so no text cached in an earlier step can reach
    // the expected picture.
    auto fresh = [&] {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surface);
        {
            // The inner block ends the Renderer before the SDL renderer it draws with is
            // destroyed.
            present::Renderer renderer(soft, world_.resources().roots(), world_.log());
            renderer.draw(world_);
            SDL_RenderFlush(soft);
        }
        SDL_DestroyRenderer(soft);
        auto out = pixels(surface);
        SDL_FreeSurface(surface);
        return out;
    };
    // The changes add up: each step alters the label as the one before left it.
    struct Step {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"first text", [] {}},
        {"a longer text", [&] { label.text = "Gold 1000"; }},
        {"another text of the same length", [&] { label.text = "Gold 2000"; }},
        {"bigger", [&] { label.font_size = 56; }},
        {"another colour",
         [&] {
             label.tint = {1, 0.8f, 0.1f, 1};
         }},
        {"half faded", [&] { label.tint.a = 0.5f; }},
        {"another outline",
         [&] {
             label.outline = {0.2f, 0, 0.5f, 1};
         }},
        {"aligned left", [&] { label.align = engine::TextAlign::left; }},
        {"a text that wraps", [&] { label.text = "The wolves are at the gate of the farm, shepherd"; }},
        {"back to the first",
         [&] {
             label.text = "Gold 1";
             label.font_size = 40;
         }},
    };
    {
        present::Renderer kept(kept_soft, world_.resources().roots(), world_.log());
        std::vector<Uint32> before;
        for (auto& step : steps) {
            step.change();
            // The first draw meets the changed label, the second the same label again, when its
            // text may come from the cache. Only the second is compared; it must start from a
            // cleared picture, or the half-faded text would be blended over itself.
            kept.draw(world_);
            kept.draw(world_);
            // SDL may hold drawing commands back in a batch; the surface's pixels can be relied on
            // only after the flush.
            SDL_RenderFlush(kept_soft);
            auto now = pixels(kept_surface), expected = fresh();
            int differ = 0;
            for (size_t i = 0; i < now.size(); ++i) differ += now[i] != expected[i];
            EXPECT_EQ(differ, 0) << step.what;
            // Equal pictures would prove nothing if the step had changed nothing to see. The first
            // step compares with an empty list, which always differs.
            EXPECT_NE(now, before) << step.what << ": the picture did not change";
            before = now;
        }
    }
    SDL_DestroyRenderer(kept_soft);
    SDL_FreeSurface(kept_surface);
}

TEST_F(RenderTest, MissingAndBrokenSpritesShowAMagentaBoxAndLogTheirFileOnce) {
    // Two ways to fail: this name has no file, while the next has one whose content is not a
    // picture.
    sprite("nope", {0, 0}, {2, 2});
    sprite("broken", {4, 0}, {2, 2});
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* soft = SDL_CreateSoftwareRenderer(surface);
    {
        present::Renderer renderer(soft, world_.resources().roots(), world_.log());
        renderer.draw(world_);
        renderer.draw(world_);  // a second frame logs nothing new
        SDL_RenderFlush(soft);
    }
    SDL_DestroyRenderer(soft);
    auto at = [&](int x, int y) {
        Uint32 v = static_cast<Uint32*>(surface->pixels)[y * surface->pitch / 4 + x];
        return Rgb{static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
    };
    // Two units are 128 pixels, so the box around column 640 starts at 576, and the one around 896
    // at 832.
    EXPECT_TRUE(near(at(576, 340), {255, 0, 255})) << "left edge of the missing sprite's box: " << at(576, 340);
    EXPECT_TRUE(near(at(832, 340), {255, 0, 255})) << "left edge of the broken sprite's box: " << at(832, 340);
    SDL_FreeSurface(surface);
    int missing = 0, broken = 0;
    for (auto& line : world_.log().captured()) {
        missing += line.level == engine::Log::Level::error && line.text.find("sprites/nope.svg") != std::string::npos;
        broken += line.level == engine::Log::Level::error && line.text.find("sprites/broken.svg") != std::string::npos;
    }
    // Two frames were drawn, so a count of 2 would mean the failure is reported per frame, and 0
    // that it is never reported.
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(broken, 1);
}

TEST_F(RenderTest, AFinishedDeathAnimationLeavesItsSpritesFaint) {
    auto& body = world_.create_object("Wolf");
    // The animation sits on the parent and the sprite on its child, so the fade has to reach down
    // to child objects.
    auto& skeleton = body.add_component<engine::Skeleton>();
    auto& look = world_.create_object("Sprite", &body);
    look.add_component<engine::SpriteRenderer>("red", engine::vec2{1, 1});
    skeleton.play("death", false);
    for (int i = 0; i < 4; ++i) world_.frame(0.25);  // the animation's whole second of game time
    auto p = shot();
    // Worked out per channel: red 0.2 * 255 + 0.8 * 51 = 92, green 0.8 * 102 = 82, blue 0.8 * 153
    // = 122.
    Rgb faint{92, 82, 122};  // a fifth of red over the background
    EXPECT_TRUE(near(p->at(640, 360), faint)) << p->at(640, 360);
}

// Where a picture's ink lies: the box of the pixels that are not the background, and the colour in
// the middle of the picture.
struct Ink {
    int x0 = 9999, y0 = 9999, x1 = -1, y1 = -1;
    Rgb centre;
    // The box must match to the pixel, while the centre colour may differ by 2. Comparing both
    // notices a fade that leaves the outline alone as well as a movement that leaves the middle
    // red.
    bool operator==(const Ink& o) const {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && near(centre, o.centre, 2);
    }
};

// Looks only at the 320 by 320 pixels around the picture's centre. With no ink the box keeps its
// start values, so two blank pictures have equal boxes.
Ink InkOf(const Picture& p) {
    Ink ink;
    for (int y = 200; y < 520; ++y)
        for (int x = 480; x < 800; ++x)
            if (!near(p.at(x, y), bg, 6)) {
                ink.x0 = std::min(ink.x0, x), ink.x1 = std::max(ink.x1, x);
                ink.y0 = std::min(ink.y0, y), ink.y1 = std::max(ink.y1, y);
            }
    ink.centre = p.at(640, 360);
    return ink;
}

// The names the game's actors and effects play move their sprites; any other name, or the right
// name in the wrong case, leaves them standing as they are drawn.
TEST_F(RenderTest, EveryAnimationTheGamePlaysMovesItsSprite) {
    auto& holder = sprite("red", {0, 0}, {2, 2});
    const Ink still = InkOf(*shot());
    // The still sprite has served as the measure and is hidden, or it would cover up what the
    // animated ones do on the same spot.
    holder.object().set_active(false);
    enum Kind { skeleton, states };
    struct Case {
        Kind kind;
        const char* name;
        double seconds;
        bool moves;
    } cases[] = {
        {skeleton, "run", 0.1, true},   {skeleton, "idle", 0.45, true},   {skeleton, "trap", 0.05, true},
        {skeleton, "death", 0.5, true}, {skeleton, "attack", 0.25, true}, {skeleton, "pop", 0.5, true},
        {skeleton, "cry", 0.05, true},  {skeleton, "wave", 0.5, true},    {skeleton, "alert", 0.05, true},
        {skeleton, "chop", 0.1, true},  {skeleton, "dizzy", 0.1, true},   {states, "Run", 0.1, true},
        {states, "Idle", 0.45, true},   {skeleton, "build", 0.1, true},   {skeleton, "dust", 0.2, true},
        {skeleton, "RUN", 0.1, false},  {skeleton, "Death", 0.5, false},  {states, "walk", 0.1, false},
    };
    for (const Case& c : cases) {
        auto& look = sprite("red", {0, 0}, {2, 2});
        if (c.kind == skeleton) look.object().add_component<engine::Skeleton>().play(c.name, c.moves);
        else look.object().add_component<engine::StateAnimator>().play(c.name);
        // Adding 0.5 rounds to whole frames, as the product may fall just short of one: 0.45 s is
        // 27 frames and 0.05 s is 3.
        for (int n = static_cast<int>(c.seconds * 60 + 0.5); n > 0; --n) world_.frame(1.0 / 60);
        const bool same = InkOf(*shot()) == still;
        EXPECT_EQ(!same, c.moves) << c.name << " after " << c.seconds << " s";
        // Each case leaves its object in the world, so it is hidden before the next one is drawn
        // in the same place.
        look.object().set_active(false);
    }
}

// A sentence too long for its box is drawn smaller until it fits; a short one keeps its size.
TEST_F(RenderTest, LongTextsShrinkIntoTheirBoxAndShortOnesKeepTheirSize) {
    auto& ui = canvas();
    auto label = [&](engine::vec2 corner, engine::vec2 size, const char* text) {
        auto& l = widget<engine::Label>(ui, corner, size);
        l.text = text;
        l.font_size = 28;
        return &l;
    };
    label({100, 300}, {300, 44}, "The price of livestock is reduced by 50 won.");
    label({700, 300}, {300, 44}, "Gold");
    // The same word in a box 120 high instead of 44 has room to spare, so it gives the size an
    // unshrunk text has.
    label({700, 500}, {300, 120}, "Gold");
    auto p = shot();
    struct Box {
        int y0 = 9999, y1 = -1, x0 = 9999, x1 = -1, count = 0;
    };
    auto ink = [&](int x0, int y0, int x1, int y1) {
        Box b;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                Rgb c = p->at(x, y);
                // Keeps the bright core of the letters; the background sums to 306, and dim edge
                // pixels are passed over too.
                if (c.r + c.g + c.b < 600) continue;
                ++b.count;
                b.x0 = std::min(b.x0, x), b.x1 = std::max(b.x1, x), b.y0 = std::min(b.y0, y), b.y1 = std::max(b.y1, y);
            }
        return b;
    };
    // The long one: picture rows 376 to 420 hold its box; nothing of it above or below.
    Box sentence = ink(60, 250, 440, 560);
    EXPECT_GT(sentence.count, 300);
    EXPECT_GE(sentence.y0, 376);
    EXPECT_LE(sentence.y1, 420);
    EXPECT_GE(sentence.x0, 100);
    EXPECT_LE(sentence.x1, 400);
    Box tight = ink(700, 376, 1000, 420), roomy = ink(700, 100, 1000, 220);
    EXPECT_GT(tight.count, 50);
    EXPECT_EQ(tight.y1 - tight.y0, roomy.y1 - roomy.y0) << "a short text is not shrunk";
    EXPECT_EQ(tight.x1 - tight.x0, roomy.x1 - roomy.x0);
}

TEST_F(RenderTest, AVibrationShakesTheWorldButNotTheWidgets) {
    sprite("red", {0, 0});
    widget<engine::Image>(canvas(), {100, 100}, {100, 100}).sprite = "blue";
    auto left_edges = [&] {
        auto p = shot();
        // Gives the first column in the row that has the colour, or -1 if none has. The wide
        // tolerance accepts an edge pixel partly mixed with the background.
        auto edge = [&](int y, Rgb c) {
            for (int x = 0; x < 1280; ++x)
                if (near(p->at(x, y), c, 60)) return x;
            return -1;
        };
        // Row 360 runs through the middle of the world sprite; row 570 through the widget, which
        // covers rows 520 to 620.
        return std::pair{edge(360, red), edge(570, blue)};
    };
    auto still = left_edges();
    world_.device().vibrate(world_.time().real_time);
    auto shaken = left_edges();
    // The one-unit sprite is centred on column 640, so its left edge is 32 pixels before that.
    EXPECT_EQ(still.first, 608);
    EXPECT_NE(shaken.first, still.first) << "the world moves";
    EXPECT_EQ(shaken.second, still.second) << "the interface stays";
    // The jolt dies away: near its end the view moves far less than when it began.
    const double t = 3.7;
    // The same t in each call leaves only the time remaining to differ: 0.02 s against 0.25 s.
    // With none remaining the offset must be exactly zero, so the view comes back to rest.
    EXPECT_LT(present::Renderer::shake_offset(t, t + 0.02).length(),
              0.5f * present::Renderer::shake_offset(t, t + 0.25).length());
    EXPECT_EQ(present::Renderer::shake_offset(t, t).length(), 0);
}

TEST_F(RenderTest, ScreenshotNamesAFileItCannotWrite) {
    std::string error;
    // The folders in this path are not created, so the file cannot be opened; the call must return
    // false and put the path in the error text.
    EXPECT_FALSE(present::save_screenshot(world_, assets_.path("no/such/folder/shot.png"), error));
    EXPECT_NE(error.find("no/such/folder/shot.png"), std::string::npos) << error;
}

}  // namespace
