// The cost of wolves: a whole frame of a running stage with 10, 100 and 1000 wolves roaming a
// farm-sized map (48 x 32 cells with groves of trees), next to the bare Box2D work the same
// wolves stand for: a copy of the stage's own bodies stepped in a plain b2World and as many ray casts
// (the sight cone's 21 rays per wolf per frame; the 21 rays towards the farmer are cast only near
// him, and he stays away here; the eyes' 9 view lines only for the developer's overlay, which is
// off), measured in the same run. The stage's own count of rays cast is printed next to the bare
// run's, so the two do the same work.
// A cone's rays are cast when the cone is drawn; the stage's frame here is one drawn with every
// wolf in view (each cone shaped), the most a window asks of it. StageFrameUndrawn is the same
// frame as a headless run steps it, drawing nothing.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "actors/PlayerManager.hpp"
#include "engine/layers.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"
#include "scenes/ActorTemplates.hpp"
#include "stage/InGameMgr.hpp"

namespace {

constexpr int kW = 48, kH = 32;
constexpr double kFrame = 1.0 / 60;
constexpr int kRaysPerWolf = 21;

// The farm: border fence and groves, the same cells for both measurements.
std::vector<engine::vec3i> TreeCells() {
    std::mt19937 rng(3);
    std::vector<engine::vec3i> cells;
    for (int x = 0; x < kW; ++x) cells.push_back({x, 0, 0}), cells.push_back({x, kH - 1, 0});
    for (int y = 1; y < kH - 1; ++y) cells.push_back({0, y, 0}), cells.push_back({kW - 1, y, 0});
    for (int grove = 0; grove < 20; ++grove) {
        int cx = 4 + static_cast<int>(rng() % (kW - 8)), cy = 4 + static_cast<int>(rng() % (kH - 8));
        for (int k = 0; k < 10; ++k)
            cells.push_back({cx + static_cast<int>(rng() % 5) - 2, cy + static_cast<int>(rng() % 5) - 2, 0});
    }
    return cells;
}

nlohmann::json Templates() {
    std::ifstream in(std::string(BARN_ASSET_DIR) + "/templates.json");
    std::stringstream s;
    s << in.rdbuf();
    return nlohmann::json::parse(s.str());
}

engine::LayerTable Layers() { return engine::load_layers(Templates().at("layers")); }

// A stage controller with its pools, twelve track spots, six bee towers, the farmer and `n` wolves,
// already roaming (the first seconds of the stage are run before measuring).
struct Stage {
    engine::World world;
    InGameMgr* mgr = nullptr;
    Stage(int n) {
        world.physics().set_layers(Layers());
        auto actors = scenes::ActorTemplates::Load(Templates(), world);
        world.begin_build();
        auto& trees = world.create_object("Trees");
        trees.set_tag("Tree");
        trees.set_layer(Layers().index("Tree"));
        auto& map = trees.add_component<engine::TileMap>();
        map.set_tileset({{0, "tile_tree_a", "tree"}});
        map.resize({{0, 0, 0}, {kW, kH, 1}});
        for (auto c : TreeCells()) map.set_tile(c, 0);
        trees.add_component<engine::TileMapCollider>();
        world.navigation().configure({{0, 0}, kW, kH, 1, Layers().mask({"Tree"}), false, 0.05f});

        auto& spots = world.create_object("WolfTrackingSpots");
        std::mt19937 rng(7);
        for (int i = 0; i < 12; ++i) {
            engine::vec3i c;
            do c = {2 + static_cast<int>(rng() % (kW - 4)), 2 + static_cast<int>(rng() % (kH - 4)), 0};
            while (map.has_tile(c));
            spots.add_child("spot" + std::to_string(i)).set_position(map.cell_center(c));
        }
        // Bee towers beside half of the spots: the wolves pass through their areas and are shot at.
        auto& towers = world.create_object("Towers");
        for (int i = 0; i < 12; i += 2) {
            auto& tower = world.instantiate(actors.Tower(1 + i / 2 % 3), &towers);
            tower.set_position(spots.children()[static_cast<size_t>(i)]->position() + engine::vec3{1.5f, 0, 0});
        }
        auto& farmer = world.instantiate(actors.Player());
        auto& wolves = world.create_object("Wolves");
        auto& pools = world.create_object("Pools");
        auto& mgr = world.create_object("InGameMgr").add_component<InGameMgr>();
        this->mgr = &mgr;
        mgr.playerCtr = farmer.get_component<PlayerManager>();
        mgr.WolfTrackingSpots = &spots;
        mgr.treeTile = &map;
        mgr.mapAstar = &world.navigation();
        mgr.PooTemplate = actors.Poo();
        mgr.PooRoot = &pools.add_child("Poo");
        mgr.TrapTemplate = actors.Trap();
        mgr.TrapRoot = &pools.add_child("Traps");
        for (int i = 0; i < n; ++i) {
            auto& wolf = world.instantiate(actors.Wolf(), &wolves);
            wolf.set_active(false);
            mgr.WolfPool.push_back(&wolf);
        }
        world.end_build();
        farmer.set_position({-40, -40, 0});  // out of the wolves' way: the stage runs on
        mgr.MakeWolf(n, true, true);
        for (int f = 0; f < 8 * 60; ++f) world.frame(kFrame);
    }
};

size_t BodyCount(const b2World& world) {
    size_t n = 0;
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext()) ++n;
    return n;
}

// The displays of the wolves' cones, shaped in a frame as drawing a view of the whole farm does.
struct Cones {
    std::vector<const engine::MeshDisplay*> displays;
    explicit Cones(const engine::World& world) {
        for (auto& root : world.roots()) collect(*root);
    }
    void collect(const engine::SceneObject& obj) {
        if (auto* d = obj.get_component<engine::MeshDisplay>(); d && d->visible) displays.push_back(d);
        for (auto& child : obj.children()) collect(*child);
    }
    void draw() const {
        for (const engine::MeshDisplay* d : displays)
            if (d->object().active()) d->shape_now();
    }
};

void WolvesFrame(benchmark::State& state, bool drawn) {
    Stage stage(static_cast<int>(state.range(0)));
    const Cones cones(stage.world);
    const uint64_t rays_before = stage.world.physics().rays_cast();
    // Drawn where the window draws: after the late frames, before the frame's end.
    if (drawn) stage.world.set_draw([&cones] { cones.draw(); });
    for (auto _ : state) stage.world.frame(kFrame);
    state.counters["wolves"] = static_cast<double>(state.range(0));
    // The rays the stage really cast, per wolf and frame, next to the bare run's kRaysPerWolf.
    state.counters["rays_per_wolf"] = static_cast<double>(stage.world.physics().rays_cast() - rays_before) /
                                      static_cast<double>(state.iterations() * state.range(0));
    state.counters["kills"] = stage.mgr->wolfKillCount;
    state.counters["bodies"] = static_cast<double>(BodyCount(stage.world.physics().box2d()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StageFrame(benchmark::State& state) { WolvesFrame(state, true); }
void StageFrameUndrawn(benchmark::State& state) { WolvesFrame(state, false); }

// The nearest solid shape a ray meets of the categories `wanted` lets through; areas (sensors) are
// passed over, as the sight cone's rays pass over them.
struct Closest : b2RayCastCallback {
    float fraction = 1;
    uint16_t wanted = 0xFFFF;
    float ReportFixture(b2Fixture* f, const b2Vec2&, const b2Vec2&, float fr) override {
        if (f->IsSensor() || !(f->GetFilterData().categoryBits & wanted)) return -1;  // the ray goes on
        fraction = fr;
        return fr;
    }
};

// The same work as the stage's, done the plainest way: a b2World holding a copy of every body of
// the stage's own world once its wolves roam (the trees, the towers' areas, their bullets, the
// farmer, the pools; each with its type, place, flags and every fixture's shape, filter and sensor
// flag), so that Box2D meets the same pairs the stage's world meets and refuses the same ones (the
// layers' matrix has no Wolf-Wolf pair); stepped at the same fixed 0.02 s rate, the wolves walking
// at their speed and turning back at the fence, and the cone's 21 rays of 3 units per wolf per
// frame, which meet the cone's obstacles (trees) only, as the stage's do. Three ways to cast the
// rays, the strongest simple ones a skilled engineer would write:
//   OneWorld      - b2World::RayCast in the stepped world, the callback passing over the rest;
//   ObstacleWorld - b2World::RayCast in a second world that holds only the obstacles, so the ray's
//                   tree walk never meets a wolf;
//   GridWalk      - a cell-by-cell walk of the ray over a grid of the tree cells (the walk of
//                   Amanatides and Woo), the answer of an axis-aligned box per cell.
enum class Rays { one_world, obstacle_world, grid_walk };

// Copies the bodies of `from` into `to`, with only the fixtures `keep` accepts; with `whole`, every
// body (those without fixtures too), else only bodies left with a fixture. Box2D copies each shape
// as the fixture is made.
template <class Keep>
void CopyBodies(const b2World& from, b2World& to, bool whole, Keep keep) {
    for (const b2Body* b = from.GetBodyList(); b; b = b->GetNext()) {
        bool any = whole;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) any = any || keep(*f);
        if (!any) continue;
        b2BodyDef def;
        def.type = b->GetType();
        def.position = b->GetPosition();
        def.angle = b->GetAngle();
        def.linearVelocity = b->GetLinearVelocity();
        def.angularVelocity = b->GetAngularVelocity();
        def.linearDamping = b->GetLinearDamping();
        def.angularDamping = b->GetAngularDamping();
        def.fixedRotation = b->IsFixedRotation();
        def.bullet = b->IsBullet();
        def.enabled = b->IsEnabled();
        def.awake = b->IsAwake();
        def.allowSleep = b->IsSleepingAllowed();
        def.gravityScale = b->GetGravityScale();
        b2Body* copy = to.CreateBody(&def);
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
            if (!keep(*f)) continue;
            b2FixtureDef fd;
            fd.shape = f->GetShape();
            fd.density = f->GetDensity();
            fd.friction = f->GetFriction();
            fd.restitution = f->GetRestitution();
            fd.isSensor = f->IsSensor();
            fd.filter = f->GetFilterData();
            copy->CreateFixture(&fd);
        }
    }
}

// The fraction of the ray from p along d (length 1 = the whole ray) where it enters the first tree
// cell, 1 when it meets none. A ray that starts inside a tree passes out of it, as Box2D's does.
float GridRay(const std::vector<uint8_t>& tree, b2Vec2 p, b2Vec2 d) {
    int x = static_cast<int>(std::floor(p.x)), y = static_cast<int>(std::floor(p.y));
    const int sx = d.x > 0 ? 1 : -1, sy = d.y > 0 ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    const float dtx = d.x != 0 ? std::abs(1 / d.x) : inf, dty = d.y != 0 ? std::abs(1 / d.y) : inf;
    float tx = d.x != 0 ? (d.x > 0 ? (static_cast<float>(x) + 1 - p.x) : (p.x - static_cast<float>(x))) * dtx : inf;
    float ty = d.y != 0 ? (d.y > 0 ? (static_cast<float>(y) + 1 - p.y) : (p.y - static_cast<float>(y))) * dty : inf;
    float t = 0;
    for (bool first = true; t <= 1; first = false) {
        if (x < 0 || y < 0 || x >= kW || y >= kH) return 1;
        if (!first && tree[static_cast<size_t>(y * kW + x)]) return t;
        if (tx < ty) {
            t = tx;
            tx += dtx;
            x += sx;
        } else {
            t = ty;
            ty += dty;
            y += sy;
        }
    }
    return 1;
}

void BareWolves(benchmark::State& state, Rays rays) {
    const int n = static_cast<int>(state.range(0));
    const engine::LayerTable layers = Layers();
    const auto wolf_bits = static_cast<uint16_t>(layers.mask({"Wolf"}));
    const auto obstacle_bits = static_cast<uint16_t>(layers.mask({"Tree", "Obstacle"}));
    b2World world({0, 0});
    b2World obstacles({0, 0});
    {
        Stage stage(n);  // roaming, as the stage's run measures it
        const b2World& real = stage.world.physics().box2d();
        world.SetAllowSleeping(real.GetAllowSleeping());
        CopyBodies(real, world, true, [](const b2Fixture&) { return true; });
        CopyBodies(real, obstacles, false, [&](const b2Fixture& f) {
            return !f.IsSensor() && (f.GetFilterData().categoryBits & obstacle_bits);
        });
    }
    std::vector<uint8_t> tree(kW * kH, 0);
    for (auto c : TreeCells()) tree[static_cast<size_t>(c.y * kW + c.x)] = 1;
    // Every wolf walks at its speed (2 units a second) in a seeded direction (the stage brings its
    // dead ones back: they are out of the world a few seconds at a time).
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> a(0, 6.2831853f);
    std::vector<b2Body*> wolves;
    for (b2Body* b = world.GetBodyList(); b; b = b->GetNext()) {
        bool wolf = false;
        for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext())
            wolf = wolf || (f->GetFilterData().categoryBits & wolf_bits);
        if (!wolf) continue;
        b->SetEnabled(true);
        const float h = a(rng);
        b->SetLinearVelocity({2 * std::cos(h), 2 * std::sin(h)});
        wolves.push_back(b);
    }
    // The cone's directions, made once as the stage makes them once per aim.
    b2Vec2 dirs[kRaysPerWolf];
    for (int r = 0; r < kRaysPerWolf; ++r) {
        float angle = static_cast<float>(r) * 0.07f;
        dirs[r] = {3 * std::cos(angle), 3 * std::sin(angle)};
    }
    auto cast = [&](b2Vec2 p, b2Vec2 d) {
        if (rays == Rays::grid_walk) return GridRay(tree, p, d);
        Closest ray;
        ray.wanted = obstacle_bits;
        (rays == Rays::one_world ? world : obstacles).RayCast(&ray, p, p + d);
        return ray.fraction;
    };
    // The share of the first frame's rays stopped by a tree, from the same start for the three
    // ways: the same within the boxes' skins, or they did not do the same work.
    long first_hits = 0;
    for (b2Body* b : wolves)
        for (const b2Vec2& d : dirs) first_hits += cast(b->GetPosition(), d) < 1;
    double accumulator = 0;
    float hits = 0;
    for (auto _ : state) {
        for (accumulator += kFrame; accumulator >= 0.02; accumulator -= 0.02) world.Step(0.02f, 8, 3);
        for (b2Body* b : wolves) {
            b2Vec2 p = b->GetPosition();
            if (p.x < 2 || p.y < 2 || p.x > kW - 2 || p.y > kH - 2) {  // turn back at the fence
                b2Vec2 v = b->GetLinearVelocity();
                b2Vec2 in{kW / 2.0f - p.x, kH / 2.0f - p.y};
                if (v.x * in.x + v.y * in.y < 0) b->SetLinearVelocity(-v);
            }
            for (const b2Vec2& d : dirs) hits += cast(p, d);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["wolves"] = static_cast<double>(wolves.size());
    state.counters["bodies"] = static_cast<double>(BodyCount(world));
    state.counters["rays_per_wolf"] = kRaysPerWolf;
    state.counters["first_hit_share"] =
        static_cast<double>(first_hits) / static_cast<double>(wolves.size() * kRaysPerWolf);
    state.SetItemsProcessed(state.iterations() * n);
}

void BareOneWorld(benchmark::State& state) { BareWolves(state, Rays::one_world); }
void BareObstacleWorld(benchmark::State& state) { BareWolves(state, Rays::obstacle_world); }
void BareGridWalk(benchmark::State& state) { BareWolves(state, Rays::grid_walk); }

// Every run times the same stretch of play: a fixed number of frames for each crowd (100 s of
// play for 10 wolves, 30 s for 100, 10 s for 1000), not as many as the library's clock allows.
// The play changes as the wolves spread and the towers shoot, so runs of different lengths timed
// different games and the 1000-wolf figure moved by a third between runs.
int64_t FramesFor(int wolves) { return wolves >= 1000 ? 600 : wolves >= 100 ? 1800 : 6000; }

void Register(const char* name, void (*run)(benchmark::State&)) {
    for (int n : {10, 100, 1000})
        benchmark::RegisterBenchmark(name, run)->Arg(n)->Iterations(FramesFor(n))->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    Register("StageFrame", StageFrame);
    Register("StageFrameUndrawn", StageFrameUndrawn);
    Register("BareOneWorld", BareOneWorld);
    Register("BareObstacleWorld", BareObstacleWorld);
    Register("BareGridWalk", BareGridWalk);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
