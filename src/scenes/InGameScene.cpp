/*
 * Loads the stage's settings, templates and tile map once, checks them, and registers a builder
 * that makes the "InGame" scene from them. Loading stops with an AssetError when the map lacks a
 * layer or object group that the build functions rely on, so they index and dereference without
 * checking again. BuildInGame creates the stage controller first, then map, navigation grid,
 * spots, goal, pools, wolves, player, ghost, camera and HUD, and stores the pointers in the
 * controller as they appear. The order matters: the player needs the tree map, the camera and
 * joystick need the player, and the key handler needs the finished HUD. The loaded assets are
 * shared and constant, so each build starts from the same data.
 */
#include "scenes/InGameScene.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "actors/CameraController.hpp"
#include "actors/PathUpdate.hpp"
#include "actors/PlayerManager.hpp"
#include "engine/asset_error.hpp"
#include "engine/camera.hpp"
#include "engine/collider.hpp"
#include "engine/json_text.hpp"
#include "engine/layers.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/resources.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/tiled_loader.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/GainPopups.hpp"
#include "hud/InGameUIMgr.hpp"
#include "hud/TreeStumps.hpp"
#include "scenes/ActorTemplates.hpp"
#include "scenes/CameraSnap.hpp"
#include "scenes/HouseTemplates.hpp"
#include "scenes/HudBuilder.hpp"
#include "scenes/InGameKeys.hpp"
#include "scenes/StageConfig.hpp"
#include "services/SuffleRoulette.hpp"
#include "stage/InGameMgr.hpp"
#include "stage/NumberPlates.hpp"

namespace scenes {
namespace {

using engine::SceneObject;
using engine::vec3;
using engine::World;

// One JSON document supplies the layer table, the stage config and the actor templates; the config
// in turn names the map to load.
constexpr const char* kTemplatesFile = "templates.json";

// Everything the stage scene is built from, read once at start-up.
struct StageAssets {
    StageConfig config;
    ActorTemplates actors;
    engine::TiledMap map;
    engine::LayerTable layers;
};

// A name missing from the table falls back to layer 0, so the result can be passed straight to
// set_layer.
int LayerOf(const engine::LayerTable& layers, std::string_view name) {
    const int i = layers.index(name);
    return i < 0 ? 0 : i;
}

// Tiled gives a rectangle by its top-left corner; the game places things at their centre.
vec3 CentreOf(const engine::TiledObject& o) {
    // A point has no size, so its position already is the centre.
    if (o.is_point) return {o.position.x, o.position.y, 0};
    // The y axis points up, so the centre lies below the top edge: a corner at (2, 5) with size 2
    // x 4 gives (3, 3).
    return {o.position.x + o.size.x * 0.5f, o.position.y - o.size.y * 0.5f, 0};
}

// Turns a missing group into an AssetError naming the map and the group. The reference points into
// `map`, so it is valid only as long as the map is.
const engine::TiledObjectGroup& Group(const engine::TiledMap& map, const char* name) {
    const engine::TiledObjectGroup* group = map.object_group(name);
    if (!group) throw engine::AssetError(map.file + ": no object group \"" + std::string(name) + "\"");
    return *group;
}

// Runs at load time, so that a faulty map is reported before a stage is built from it. The build
// functions depend on what is checked here: a new layer or group they use belongs here too.
void CheckMap(const engine::TiledMap& map) {
    for (const char* layer : {"Ground", "Obstacles", "Trees"})
        if (!map.layer(layer)) throw engine::AssetError(map.file + ": no tile layer \"" + std::string(layer) + "\"");
    if (Group(map, "TrackSpots").objects.size() < 2)
        throw engine::AssetError(map.file +
                                 ": object group \"TrackSpots\": expected two spots or more (the "
                                 "player's start and the goal)");
    // Called only for its exception: the group must exist, but it may be empty, which gives a
    // stage without roulette boxes.
    Group(map, "RouletteSpots");
    if (Group(map, "Goal").objects.empty())
        throw engine::AssetError(map.file + ": object group \"Goal\": expected the goal door");
}

// The config has to be parsed before the map, because it holds the map's path, and the layer table
// is given to the physics before the templates are loaded.
std::shared_ptr<StageAssets> LoadAssets(World& world) {
    auto assets = std::make_shared<StageAssets>();
    const std::string file = world.resources().asset_path(kTemplatesFile);
    nlohmann::json doc;
    try {
        doc = engine::parse_json(engine::Resources::read_file(file));
    } catch (const nlohmann::json::parse_error& e) {
        // Rethrown with the path added, so that malformed JSON reaches the caller as the same
        // error type as a bad map.
        throw engine::AssetError(file + ": not valid JSON (" + e.what() + ")");
    }
    // The "layers" section is optional; without it the engine's default table is used.
    assets->layers =
        doc.contains("layers") ? engine::load_layers(doc.at("layers"), file) : engine::LayerTable::defaults();
    world.physics().set_layers(assets->layers);
    assets->config = ParseStageConfig(doc, file);
    assets->actors = ActorTemplates::Load(doc, world, file);
    assets->map = engine::load_tiled_map(world.resources().asset_path(assets->config.map));
    CheckMap(assets->map);
    return assets;
}

// ---- the map ---------------------------------------------------------------------------------

engine::TileMap& MapLayer(World& w, SceneObject& root, const StageAssets& a, const char* name, int order) {
    // `name` serves twice: as the new object's name and as the tile layer to copy from the loaded
    // map. It must therefore match one of the layers CheckMap requires.
    SceneObject& obj = w.create_object(name, &root);
    auto& map = obj.add_component<engine::TileMap>();
    map.order = order;
    a.map.fill(name, map);
    return map;
}

struct MapParts {
    engine::TileMap* trees = nullptr;
};

// The wood around the farm, for the camera that looks past the fence near the map's edge: meadow
// and a thick forest, only to look at (no shapes, no part of the wolves' paths).
constexpr int kOutskirtsX = 14, kOutskirtsY = 9;  // cells beyond the map on each side

// A fixed scatter over the cells, the same every stage.
uint32_t CellHash(int x, int y) {
    // Negative coordinates, as on the left and lower margins, wrap around in the unsigned cast,
    // which is well defined. The shifts fold high bits into the low ones, which the caller's
    // remainders depend on.
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// Fills only the ring of cells around the farm, with one tile map for grass and one for trees.
// Both share one tileset, in which ids 0 to 3 are grass and 4 to 8 wood. A name listed twice is
// simply picked twice as often: "tile_grass_a" takes two of the four hash values.
void BuildOutskirts(World& w, SceneObject& root, const StageAssets& a) {
    static constexpr const char* kGrass[] = {"tile_grass_a", "tile_grass_b", "tile_grass_a", "tile_grass_c"};
    static constexpr const char* kWood[] = {"tile_tree_b", "tile_tree_a", "tile_tree_b", "tile_tree_c", "tile_bush"};
    std::vector<engine::Tile> tiles;
    // The id is the vector's size before the push, so each tile's id equals its index. The
    // set_tile calls below count on that.
    for (const char* g : kGrass) tiles.push_back({static_cast<int>(tiles.size()), g, "ground"});
    const int firstWood = static_cast<int>(tiles.size());
    for (const char* t : kWood) tiles.push_back({static_cast<int>(tiles.size()), t, "tree"});

    auto& ground = w.create_object("OutskirtsGround", &root).add_component<engine::TileMap>();
    ground.order = -21;  // under the farm's own ground
    ground.set_tileset(tiles);
    auto& wood = w.create_object("OutskirtsWood", &root).add_component<engine::TileMap>();
    wood.order = -5;  // with the farm's trees
    wood.set_tileset(tiles);
    // Lowest corner, then size: a map 40 cells wide gives a width of 68, so x runs from -14 to 53.
    const engine::BoundsInt all{{-kOutskirtsX, -kOutskirtsY, 0},
                                {a.map.width + 2 * kOutskirtsX, a.map.height + 2 * kOutskirtsY, 1}};
    ground.resize(all);
    wood.resize(all);
    for (int y = all.y_min(); y < all.y_max(); ++y)
        for (int x = all.x_min(); x < all.x_max(); ++x) {
            // The farm's own cells stay empty here; its own layers cover them.
            if (x >= 0 && x < a.map.width && y >= 0 && y < a.map.height) continue;
            const uint32_t h = CellHash(x, y);
            ground.set_tile({x, y, 0}, static_cast<int>(h % 4));
            // Right by the fence the wood is open; a step further it closes in.
            const int gap = std::max({-x, x - a.map.width + 1, -y, y - a.map.height + 1});
            // `gap` counts cells outwards from the map's edge, taking the larger of the two axes:
            // x = -1 gives 1, and so does x = width. At 1 there is no tree, at 2 about two cells
            // in three have one, and from 3 on each cell does.
            const bool tree = gap > 2 || (gap == 2 && h % 3 != 0);
            // The shift drops the low bits that chose the grass, so the kind of tree does not
            // follow the kind of grass beneath it.
            if (tree) wood.set_tile({x, y, 0}, firstWood + static_cast<int>((h >> 8) % 5));
        }
}

// Only the obstacles and trees get colliders; the ground and the outskirts are just drawn. The
// tree map is returned because both the stage controller and the player work on it later.
MapParts BuildMap(World& w, const StageAssets& a) {
    SceneObject& root = w.create_object("Map");
    BuildOutskirts(w, root, a);
    MapLayer(w, root, a, "Ground", -20);
    engine::TileMap& obstacles = MapLayer(w, root, a, "Obstacles", -10);
    // The physics layer is "Obstacle" while the tile layer is "Obstacles". The navigation mask
    // uses the physics name, so the two must stay in step.
    obstacles.object().set_layer(LayerOf(a.layers, "Obstacle"));
    obstacles.object().add_component<engine::TileMapCollider>();
    engine::TileMap& trees = MapLayer(w, root, a, "Trees", -5);
    trees.object().set_tag("Tree");
    trees.object().set_layer(LayerOf(a.layers, "Tree"));
    trees.object().add_component<engine::TileMapCollider>();
    return {&trees};
}

// The grid has one cell per map tile with its origin at (0, 0), so tile and grid coordinates
// agree. The outskirts lie outside it.
void ConfigureNavigation(World& w, const StageAssets& a) {
    engine::NavGridSettings grid;
    grid.origin = {0, 0};
    grid.width = a.map.width;
    grid.height = a.map.height;
    grid.cell_size = 1;
    // The farm's own obstacles and trees, and the houses, block the wolves' paths.
    grid.obstacle_mask = a.layers.mask({"Obstacle", "Tree", "House"});
    w.navigation().configure(grid);
    SceneObject& obj = w.create_object("PathUpdate");
    auto& update = obj.add_component<PathUpdate>();
    update.path = &w.navigation();
    const float hw = static_cast<float>(a.map.width) * 0.5f, hh = static_cast<float>(a.map.height) * 0.5f;
    // Centre and half extent happen to be the same numbers: a 40 x 30 map gives (20, 15) for both,
    // which spans 0 to 40 and 0 to 30.
    update.bound = {{hw, hh, 0}, {hw, hh, 0}};
}

// The children keep the order of the objects in the map, and unnamed ones are named after their
// Tiled id. CheckMap has ensured there are at least two.
SceneObject& BuildSpots(World& w, const StageAssets& a) {
    SceneObject& root = w.create_object("WolfTrackingSpots");
    for (const auto& o : Group(a.map, "TrackSpots").objects) {
        SceneObject& spot = w.create_object(o.name.empty() ? "spot" + std::to_string(o.id) : o.name, &root);
        spot.set_position(CentreOf(o));
    }
    return root;
}

void BuildRouletteSpots(World& w, const StageAssets& a) {
    SceneObject& root = w.create_object("RouletteSpots");
    int n = 0;
    for (const auto& o : Group(a.map, "RouletteSpots").objects) {
        SceneObject& box = w.create_object("Roulette" + std::to_string(n++), &root);
        box.set_position(CentreOf(o));
        box.set_tag("Roulette");
        box.set_layer(LayerOf(a.layers, "Roulette"));
        box.add_component<engine::RigidBody>(engine::BodyType::static_body);
        box.add_component<engine::CircleCollider>(0.4f);
        box.add_component<engine::SpriteRenderer>("roulette_box", engine::vec2{0.9f, 0.9f}, 10);
        box.set_active(false);  // the shuffle switches on 30 % of them
    }
    // Added after the loop, so the boxes are already children of the root when the component is
    // created.
    root.add_component<SuffleRoulette>();
}

// The root carries the small solid box and the shut door; its children carry the opened door and
// the trigger. Both bodies have the tag and layer "Goal", so a contact with either counts as the
// goal.
SceneObject& BuildGoal(World& w, const StageAssets& a) {
    SceneObject& goal = w.create_object("FinalGoal");
    // front() needs a non-empty group, which CheckMap guarantees. Further objects in the group are
    // ignored.
    goal.set_position(CentreOf(Group(a.map, "Goal").objects.front()));
    goal.set_tag("Goal");
    goal.set_layer(LayerOf(a.layers, "Goal"));
    goal.add_component<engine::RigidBody>(engine::BodyType::static_body);
    goal.add_component<engine::BoxCollider>(engine::vec2{1, 1});
    // The barn door is drawn 2 x 2 over its clear 3 x 3 cells; the opened door lies over the shut one.
    goal.add_component<engine::SpriteRenderer>("goal_closed", engine::vec2{2, 2}, 10);
    SceneObject& open = w.create_object("OpenDoor", &goal);  // first child: the opened door
    open.add_component<engine::SpriteRenderer>("goal_open", engine::vec2{2, 2}, 11);
    open.set_active(false);
    // The doorstep: an area over the whole drawn door and a little around it, so that the farmer
    // standing against the door on any side (corners too) is at the door, however he presses on
    // the solid box inside it.
    SceneObject& step = w.create_object("DoorStep", &goal);
    step.set_tag("Goal");
    step.set_layer(LayerOf(a.layers, "Goal"));
    step.add_component<engine::RigidBody>(engine::BodyType::static_body);
    // 2.2 against the 2 x 2 drawing leaves a margin of 0.1 on each side.
    step.add_component<engine::BoxCollider>(engine::vec2{2.2f, 2.2f}).is_trigger = true;
    return goal;
}

// ---- the pools and the actors ------------------------------------------------------------------

void BuildPoolRoots(World& w, const StageAssets& a, InGameMgr& stage) {
    // Templates and roots are pushed in pairs, so one index fits both lists. Towers go in by level
    // from 1, which puts level 1 at index 0; houses follow the order of the config, whatever their
    // Level says.
    SceneObject& pools = w.create_object("Pools");
    const int houseLayer = LayerOf(a.layers, "House");
    for (const HouseConfig& house : a.config.houses) {
        stage.HouseTemplates.push_back(HouseTemplate(house, houseLayer));
        stage.HouseRoots.push_back(&w.create_object("HouseRoot" + std::to_string(house.Level), &pools));
    }
    for (int level = 1; level <= InGameMgr::TOWER_NUMBER; ++level) {
        stage.TowerTemplates.push_back(a.actors.Tower(level));
        stage.TowerRoots.push_back(&w.create_object("TowerRoot" + std::to_string(level), &pools));
    }
    stage.TrapTemplate = a.actors.Trap();
    stage.TrapRoot = &w.create_object("TrapRoot", &pools);
    stage.PooTemplate = a.actors.Poo();
    stage.PooRoot = &w.create_object("PooRoot", &pools);
}

// Makes all the wolves of the stage up front. The same count, wolvesPlaced, goes to BuildHud as
// the number of markers, so the two must be changed together.
void BuildWolves(World& w, const StageAssets& a, InGameMgr& stage) {
    SceneObject& root = w.create_object("Wolves");
    const engine::ObjectTemplate wolf = a.actors.Wolf();
    for (int i = 0; i < a.config.wolvesPlaced; ++i) {
        SceneObject& one = w.instantiate(wolf, &root);
        one.set_name("Wolf" + std::to_string(i));
        one.set_active(false);  // brought into play by the stage start
        stage.WolfPool.push_back(&one);
    }
}

// Returns null if the player template has no PlayerManager; BuildInGame then gives the camera no
// target.
PlayerManager* BuildPlayer(World& w, const StageAssets& a, engine::TileMap* trees) {
    SceneObject& player = w.instantiate(a.actors.Player());
    auto* mgr = player.get_component<PlayerManager>();
    if (mgr) mgr->tileMap = trees;
    return mgr;
}

void BuildCamera(World& w, const StageAssets& a, SceneObject* target) {
    SceneObject& obj = w.create_object("Main Camera");
    obj.add_component<engine::Camera>().background = {0.2f, 0.38f, 0.2f, 1};  // deep wood, past the outskirts
    // Puts the camera over the player from the start; z comes from CameraController, not from the
    // target.
    if (target) obj.set_position({target->position().x, target->position().y, CameraController::depth});
    CameraController& follow = a.actors.FollowWith(obj, target);
    obj.add_component<CameraSnap>().follow = &follow;
}

// A ghost waits off the farm until the console sends it to a house.
void BuildGhost(World& w, const StageAssets& a) {
    SceneObject& ghost = w.instantiate(a.actors.Ghost());
    // The outskirts reach 14 cells to the left of the map and 9 below it, so this point is beyond
    // them too.
    ghost.set_position({-30, -30, 0});
}

// The stumps of felled trees, drawn in the trees' order (the actors pass in front of them).
TreeStumps& BuildTreeStumps(World& w) {
    // The six renderers are made hidden and handed over as a list, so felling a tree need not
    // create an object.
    SceneObject& root = w.create_object("TreeStumps");
    auto& stumps = root.add_component<TreeStumps>();
    for (int i = 0; i < 6; ++i) {
        SceneObject& obj = w.create_object("Stump" + std::to_string(i), &root);
        stumps.sprites.push_back(&obj.add_component<engine::SpriteRenderer>("tree_stump", engine::vec2{1, 1}, -5));
        obj.set_active(false);
    }
    return stumps;
}

// The "+N" labels over the farm, drawn in the world above the actors.
GainPopups& BuildGainPopups(World& w) {
    // Like the stumps, a fixed set made in advance: ten hidden labels. They are in world space, so
    // their sizes are on the scale of the map's cells, not of the screen.
    SceneObject& root = w.create_object("GainTexts");
    auto& gains = root.add_component<GainPopups>();
    for (int i = 0; i < 10; ++i) {
        SceneObject& obj = w.create_object("Gain" + std::to_string(i), &root);
        auto& label = obj.add_component<engine::Label>();
        label.world_space = true;
        label.font_size = 0.42f;
        label.size = {2, 0.6f};
        label.tint = {1, 0.86f, 0.3f, 1};
        label.outline = {0.23f, 0.15f, 0.09f, 1};
        obj.set_active(false);
        gains.labels.push_back(&label);
    }
    return gains;
}

// Called straight after the controller is added, so the builders that later receive `stage` find
// the prices and limits already set.
void ApplyStageValues(const StageConfig& c, InGameMgr& stage) {
    stage.MAX_PLAYTIME = c.MAX_PLAYTIME;
    stage.TRAP_PAY = c.TRAP_PAY;
    stage.HOUSE_PAYS = c.HOUSE_PAYS;
    stage.TOWER_PAYS = c.TOWER_PAYS;
    stage.m_edgeBuffer = c.m_edgeBuffer;
    stage.homeImage = c.homeImage;
    stage.goldImage = c.goldImage;
}

void BuildInGame(World& w, const StageAssets& a) {
    // Set again for the world being built, because the layer numbers given to objects below are
    // looked up in this same table.
    w.physics().set_layers(a.layers);
    // The stage controller comes first: it is created before every actor, which reach it through
    // GameFramework::gameMgr when they are created.
    SceneObject& mgrObj = w.create_object("InGameMgr");
    InGameMgr& stage = mgrObj.add_component<InGameMgr>();
    ApplyStageValues(a.config, stage);

    // Must precede the player, which is given the tree map, and the navigation setup, whose mask
    // refers to the layers set on these objects.
    MapParts map = BuildMap(w, a);
    stage.treeTile = map.trees;
    ConfigureNavigation(w, a);
    stage.mapAstar = &w.navigation();
    stage.WolfTrackingSpots = &BuildSpots(w, a);
    BuildRouletteSpots(w, a);
    stage.FinalGoal = &BuildGoal(w, a);
    BuildPoolRoots(w, a, stage);
    BuildWolves(w, a, stage);
    // May be null, which the camera call below allows for.
    stage.playerCtr = BuildPlayer(w, a, map.trees);
    BuildGhost(w, a);
    BuildCamera(w, a, stage.playerCtr ? &stage.playerCtr->object() : nullptr);

    PlayerManager* player = stage.playerCtr;
    // The joystick is added through the callback so that it ends up beneath the pop-up panels. `a`
    // is captured by reference, which holds because the registered builder owns the assets.
    HudParts hud = BuildHud(w, a.config, stage, a.config.wolvesPlaced,
                            [&a, player](SceneObject& canvas) { a.actors.BuildJoyStick(canvas, player); });
    stage.uiCtr = hud.ui;
    // From here `ui` and `canvas` are used without a check, so BuildHud has to fill in both.
    hud.ui->FinalGoal = stage.FinalGoal;
    stage.cutTreeBar = hud.cutTreeBar;
    stage.SliderImage = hud.SliderImage;
    stage.WolfIndicators = hud.WolfIndicators;
    stage.houseIndicator = hud.houseIndicator;
    stage.GoalIndicator = hud.GoalIndicator;
    hud.ui->gains = &BuildGainPopups(w);
    hud.ui->stumps = &BuildTreeStumps(w);
    mgrObj.add_component<NumberPlates>().stage = &stage;
    SceneObject& preview = w.create_object("PlacementPreview");
    // Order 9 draws the preview just beneath the goal and the roulette boxes, which are at 10.
    hud.ui->PlacementPreview = &preview.add_component<engine::SpriteRenderer>("", engine::vec2{1.2f, 1.2f}, 9);
    preview.set_active(false);
    // The key handler sits on the canvas and so lives as long as the HUD. Its on_frame does
    // nothing until both pointers below are set.
    auto& keys = hud.canvas->add_component<InGameKeys>();
    keys.stage = &stage;
    keys.ui = hud.ui;
}

}  // namespace

// Loading happens here and not in the builder, so bad assets fail at registration and not on
// entering a stage. The lambda holds its own shared_ptr, which keeps the assets alive after this
// function returns, for as long as the builder stays registered.
void RegisterInGameScene(World& world) {
    std::shared_ptr<const StageAssets> assets = LoadAssets(world);
    world.scenes().register_builder("InGame", [assets](World& w) { BuildInGame(w, *assets); });
}

}  // namespace scenes
