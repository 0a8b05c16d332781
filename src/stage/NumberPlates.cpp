/*
 * Each late frame gathers the stage's active houses that have a plate and compares them, with
 * their positions, to the list behind the last layout. Only when the two differ does it pass the
 * plates' own world places to Arrange, which groups overlapping plates and spreads each group in a
 * grid, and then write the results back as local positions. Arrange touches no scene object;
 * on_late_frame does the reading and the moving.
 */
#include "stage/NumberPlates.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/widgets.hpp"
#include "stage/HouseMgr.hpp"
#include "stage/InGameMgr.hpp"

namespace {

// Strict on both axes, so plates that merely touch do not overlap: two plates 0.5 wide must have
// centres less than 0.5 apart.
bool Overlap(const NumberPlates::Plate& a, const NumberPlates::Plate& b) {
    return std::fabs(a.natural.x - b.natural.x) < (a.size.x + b.size.x) * 0.5f &&
           std::fabs(a.natural.y - b.natural.y) < (a.size.y + b.size.y) * 0.5f;
}

// Climbs to the pile's representative, halving the path on the way so that later lookups are
// shorter.
int Root(std::vector<int>& parent, int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

engine::SceneObject* PlateOf(const HouseMgr& house) {
    return house.NumberText ? house.NumberText->object().parent() : nullptr;
}

}  // namespace

std::vector<engine::vec2> NumberPlates::Arrange(const std::vector<Plate>& plates) {
    const int n = static_cast<int>(plates.size());
    std::vector<engine::vec2> out(plates.size());
    // Piles: plates that overlap, and the plates those overlap, and so on.
    std::vector<int> parent(plates.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (Overlap(plates[i], plates[j])) parent[Root(parent, i)] = Root(parent, j);
    std::map<int, std::vector<int>> piles;
    for (int i = 0; i < n; ++i) piles[Root(parent, i)].push_back(i);
    for (auto& [root, pile] : piles) {
        if (pile.size() == 1) {
            out[pile[0]] = plates[pile[0]].natural;
            continue;
        }
        std::sort(pile.begin(), pile.end(), [&](int a, int b) {
            return std::pair(plates[a].level, plates[a].number) < std::pair(plates[b].level, plates[b].number);
        });
        engine::vec2 centre{}, cell{};
        for (int i : pile) {
            centre = centre + plates[i].natural;
            cell = {std::max(cell.x, plates[i].size.x), std::max(cell.y, plates[i].size.y)};
        }
        centre = centre * (1.0f / static_cast<float>(pile.size()));
        const int count = static_cast<int>(pile.size());
        for (int k = 0; k < count; ++k) {
            // With 5 plates, row 0 gets columns -1, 0 and 1, and row 1, holding two, gets -0.5 and
            // 0.5, so each row is centred. Writing through pile[k] keeps the results in the
            // caller's order despite the sort.
            const int row = k / kPerRow;
            const int inRow = std::min(kPerRow, count - row * kPerRow);
            const float column = static_cast<float>(k % kPerRow) - static_cast<float>(inRow - 1) * 0.5f;
            out[pile[k]] = {centre.x + column * cell.x * kGap, centre.y - static_cast<float>(row) * cell.y * kGap};
        }
    }
    return out;
}

void NumberPlates::on_late_frame() {
    if (!stage) return;
    seen_.clear();
    houses_.clear();
    for (const auto& level : stage->HouseActivePool)
        for (engine::SceneObject* obj : level) {
            auto* house = obj->get_component<HouseMgr>();
            if (!house || !PlateOf(*house)) continue;
            seen_.push_back({obj, obj->position()});
            houses_.push_back(house);
        }
    if (seen_ == lastSeen_) return;  // houses never move: only a placing or a loss changes the piles
    lastSeen_ = seen_;

    std::vector<Plate> plates;
    plates.reserve(houses_.size());
    for (HouseMgr* house : houses_) {
        engine::SceneObject* plate = PlateOf(*house);
        // try_emplace stores the local position only when a plate is first met, before this code
        // moves it; reading it afresh on later layouts would mistake a laid-out place for the
        // plate's own.
        const engine::vec3 own = natural_.try_emplace(plate, plate->local_position()).first->second;
        const auto* sprite = plate->get_component<engine::SpriteRenderer>();
        const engine::vec3 at = house->object().position() + own;
        plates.push_back(
            {{at.x, at.y}, sprite ? sprite->size : engine::vec2{0.5f, 0.36f}, house->Level, house->number});
    }
    const std::vector<engine::vec2> places = Arrange(plates);
    for (size_t i = 0; i < houses_.size(); ++i) {
        engine::SceneObject* plate = PlateOf(*houses_[i]);
        const engine::vec3 own = natural_[plate];
        const engine::vec3 house = houses_[i]->object().position();
        plate->set_local_position({places[i].x - house.x, places[i].y - house.y, own.z});
    }
}
