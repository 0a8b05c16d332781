#pragma once
#include <array>
#include <string>
#include <vector>

#include "common/Enums.hpp"
#include "engine/math.hpp"

namespace engine {
class World;
class TileMap;
}  // namespace engine

namespace app {

// A wolf as the player knows it: seen on the screen, or pointed at by its off-screen arrow.
struct SeenWolf {
    int index = 0;  // its place in the stage's list of wolves
    engine::vec2 pos;
    bool on_screen = false;
    bool chasing = false;  // the finding mark shows and it runs at the farmer
    bool rushing = false;  // the finding mark shows and it runs at a house
    bool marked = false;   // its off-screen arrow shows (hunting or sent somewhere)
};

struct SeenHouse {
    engine::vec2 pos;
    int level = 1;
    bool dying = false;
};

// One look at the game: which panels and buttons are shown, and in a stage what the screen and the
// HUD tell the player. The map itself (trees, fences) is read by FarmGrid.
struct Sight {
    std::string scene;
    // The front end.
    bool first_run_panel = false, tutorial = false, tutorial_next = false, tutorial_start = false,
         tutorial_close = false, advert_page = false, lobby = false, setting_page = false;
    // The stage.
    bool in_stage = false;
    bool result_panel = false, won = false, lost = false;
    bool double_time_panel = false, roulette_offer = false, roulette_panel = false;
    bool key_offer = false, has_key = false, bar_shown = false;
    int gold = 0, play_time = 0, max_play_time = 0, reward = 0;
    int kills = 0;  // wolves killed so far, as the kill messages told
    int trap_price = 0;
    std::array<int, 4> house_price{}, house_count{};
    std::array<int, 3> tower_price{};
    ActionEnum main_action = ActionEnum::None;
    int level = 1;
    std::array<ActionEnum, 3> row{ActionEnum::None, ActionEnum::None, ActionEnum::None};  // what the three
                                                                                          // small buttons show
    engine::vec2 farmer;
    int facing = 0;
    bool touching_tree = false;
    engine::vec3i touched_tree;
    engine::vec2 goal;
    engine::vec2 camera;
    float view_half_w = 10, view_half_h = 5.6f;
    std::vector<SeenWolf> wolves;
    std::vector<SeenHouse> houses;
    std::vector<engine::vec2> poo, traps, towers, roulettes;
    std::vector<engine::vec2> spots;  // where the wolves wander to, which a player soon learns
    int stage_number = 0;
    bool dash = false, wave = false;
    int birds = 0;
};

// Reads the world the way the --state report does, read-only, and keeps to what a player can see:
// the panels that are shown, the HUD's numbers, the things on the map and the wolves on the
// screen or under an arrow.
class Perception {
public:
    explicit Perception(engine::World& world) : world_(world) {}
    Sight look() const;
    // The stage's tree layer and the fences, or null outside a stage.
    const engine::TileMap* trees() const;
    const engine::TileMap* fences() const;

private:
    void look_at_front(Sight& s) const;
    void look_at_stage(Sight& s) const;
    bool shown(const char* name) const;

    engine::World& world_;
};

}  // namespace app
