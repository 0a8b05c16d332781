/*
 * Activates randomly chosen children through a partial Fisher-Yates shuffle and leaves the others
 * as they were.
 */
#include "services/SuffleRoulette.hpp"

#include <utility>

#include "engine/random.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

void SuffleRoulette::on_create() {
    for (auto& child : object().children()) roulettes.push_back(child.get());
    const int n = static_cast<int>(roulettes.size());
    const int k = static_cast<int>(static_cast<float>(n) * 0.3f);
    for (int j = 0; j < k; ++j) {
        // Drawing from j onwards leaves out earlier picks, so no spot is chosen twice.
        const int r = world().random().range(j, n);
        std::swap(roulettes[j], roulettes[r]);
        roulettes[j]->set_active(true);
    }
}
