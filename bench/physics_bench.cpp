// Queries on a farm-sized map (48 x 32 cells, a fenced border and about 200 tree cells): ray casts
// and circle overlaps per second, and one navigation refresh of a 6 x 6 box.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "engine/collider.hpp"
#include "engine/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tile_map_collider.hpp"
#include "engine/world.hpp"

namespace {

constexpr int kW = 48, kH = 32;
// Bit 4 matches the layer 4 that Farm gives its tile map, so the two must change together.
constexpr uint32_t kObstacles = 1u << 4;

// The constructor fills the map from a fixed seed, so each run of the same build measures the same
// layout.
struct Farm {
    engine::World world;
    Farm() {
        std::mt19937 rng(3);
        auto& obj = world.create_object("Trees");
        obj.set_layer(4);
        auto& map = obj.add_component<engine::TileMap>();
        map.set_tileset({{0, "tree", "Tree"}});
        map.resize({{0, 0, 0}, {kW, kH, 1}});
        // The four edges take 160 writes for 156 cells, since each corner is set twice with the
        // same tile.
        for (int x = 0; x < kW; ++x) map.set_tile({x, 0, 0}, 0), map.set_tile({x, kH - 1, 0}, 0);
        for (int y = 0; y < kH; ++y) map.set_tile({0, y, 0}, 0), map.set_tile({kW - 1, y, 0}, 0);
        for (int grove = 0; grove < 20; ++grove) {
            // Centres fall in 3..44 by 3..28, so the offsets of -2..2 below reach 1..46 by 1..30
            // and stay inside the border. Draws may repeat a cell, so a grove can hold fewer than
            // ten trees.
            int cx = 3 + static_cast<int>(rng() % (kW - 6)), cy = 3 + static_cast<int>(rng() % (kH - 6));
            for (int k = 0; k < 10; ++k)
                map.set_tile({cx + static_cast<int>(rng() % 5) - 2, cy + static_cast<int>(rng() % 5) - 2, 0}, 0);
        }
        obj.add_component<engine::TileMapCollider>();
        for (int i = 0; i < 12; ++i) {  // wolves and houses standing about
            auto& o = world.create_object("Actor");
            // Odd actors go on layer 2 with a rigid body, even ones on layer 5 without; neither
            // layer is in kObstacles.
            o.set_layer(i % 2 ? 2 : 5);
            o.set_position({2.0f + static_cast<float>(rng() % (kW - 4)), 2.0f + static_cast<float>(rng() % (kH - 4))});
            if (i % 2) o.add_component<engine::RigidBody>();
            o.add_component<engine::CircleCollider>(0.4f);
        }
        world.navigation().configure({{0, 0}, kW, kH, 1, kObstacles, false, 0.05f});
        world.frame(0.02);
    }
};

// Built on the first call and shared by the three benchmarks, which call it before their timed
// loops so that the set-up isn't measured.
Farm& farm() {
    static auto f = std::make_unique<Farm>();
    return *f;
}

void RayCasts(benchmark::State& state) {
    engine::Physics& p = farm().world.physics();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> x(1, kW - 1), y(1, kH - 1), a(0, 6.2831853f), len(3, 10);
    int hits = 0;
    for (auto _ : state) {
        float ang = a(rng);
        // Cosine and sine of one angle give a direction of unit length. The random draws are timed
        // along with the cast.
        auto h = p.raycast({x(rng), y(rng)}, {std::cos(ang), std::sin(ang)}, len(rng), kObstacles);
        hits += h.hit;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

void CircleOverlaps(benchmark::State& state) {
    engine::Physics& p = farm().world.physics();
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> x(1, kW - 1), y(1, kH - 1);
    size_t found = 0;
    for (auto _ : state) found += p.overlap_circle({x(rng), y(rng)}, 3.0f).size();
    state.SetItemsProcessed(state.iterations());
    // Mean number of results per circle, to show how much work a query had.
    state.counters["per_query"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void Refresh6x6(benchmark::State& state) {
    engine::Navigation& nav = farm().world.navigation();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(3, kW - 3), y(3, kH - 3);
    for (auto _ : state) {
        // With centres in 3..45 by 3..29 and 3 to each side, the box stays on the map: x = 3
        // covers 0..6.
        nav.refresh({{x(rng), y(rng), 0}, {3, 3, 0}});
        // Called in each iteration, so that its cost is timed together with the request.
        nav.apply_refreshes();
    }
}

}  // namespace

BENCHMARK(RayCasts);
BENCHMARK(CircleOverlaps);
BENCHMARK(Refresh6x6)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
