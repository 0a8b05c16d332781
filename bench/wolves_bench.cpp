// The cost of wolves: a whole frame of a running stage with 10, 100 and 1000 wolves roaming a
// farm-sized map (48 x 32 cells with groves of trees), next to the bare Box2D work the same
// wolves stand for: the same bodies stepped in a plain b2World and the same number of ray casts
// (the sight cone's 21 rays per wolf per frame; the 21 rays towards the farmer are cast only near
// him, and he stays away here; the eyes' 9 view lines only for the developer's overlay, which is
// off), measured in the same run. The stage's own count of rays cast is printed next to the bare
// run's, so the two do the same work.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "actors/PlayerManager.hpp"
#include "engine/layers.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/scene_object.hpp"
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

void StageFrame(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)));
    const uint64_t rays_before = stage.world.physics().rays_cast();
    for (auto _ : state) stage.world.frame(kFrame);
    state.counters["wolves"] = static_cast<double>(state.range(0));
    // The rays the stage really cast, per wolf and frame, next to the bare run's kRaysPerWolf.
    state.counters["rays_per_wolf"] = static_cast<double>(stage.world.physics().rays_cast() - rays_before) /
                                      static_cast<double>(state.iterations() * state.range(0));
    state.counters["kills"] = stage.mgr->wolfKillCount;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

struct Closest : b2RayCastCallback {
    float fraction = 1;
    float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float f) override {
        fraction = f;
        return f;
    }
};

// The same bodies in a plain Box2D world: static tree boxes, one moving circle per wolf, stepped
// at the same fixed 0.02 s rate, and the wolves' rays of one frame.
void BareBox2D(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    b2World world({0, 0});
    world.SetAllowSleeping(false);
    b2BodyDef fixedDef;
    b2Body* fixed = world.CreateBody(&fixedDef);
    for (auto c : TreeCells()) {
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f, {static_cast<float>(c.x) + 0.5f, static_cast<float>(c.y) + 0.5f}, 0);
        fixed->CreateFixture(&box, 0);
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(2, kW - 2), y(2, kH - 2), a(0, 6.2831853f);
    std::vector<b2Body*> wolves;
    for (int i = 0; i < n; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.fixedRotation = true;
        def.position.Set(x(rng), y(rng));
        b2Body* b = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.6f;  // the wolf template's circle
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.isSensor = true;
        b->CreateFixture(&fd);
        float h = a(rng);
        b->SetLinearVelocity({2 * std::cos(h), 2 * std::sin(h)});
        wolves.push_back(b);
    }
    double accumulator = 0;
    float hits = 0;
    for (auto _ : state) {
        for (accumulator += kFrame; accumulator >= 0.02; accumulator -= 0.02) world.Step(0.02f, 8, 3);
        for (b2Body* b : wolves) {
            b2Vec2 p = b->GetPosition();
            if (p.x < 2 || p.y < 2 || p.x > kW - 2 || p.y > kH - 2)  // turn back at the fence
                b->SetLinearVelocity(-b->GetLinearVelocity());
            for (int r = 0; r < kRaysPerWolf; ++r) {
                float angle = static_cast<float>(r) * 0.07f;
                Closest ray;
                world.RayCast(&ray, p, p + b2Vec2(3 * std::cos(angle), 3 * std::sin(angle)));
                hits += ray.fraction;
            }
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["wolves"] = static_cast<double>(n);
    state.counters["rays_per_wolf"] = kRaysPerWolf;
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(StageFrame)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BareBox2D)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
