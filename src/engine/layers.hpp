#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// The 16 physics layers of the game and which of them touch each other. An object's layer picks
// its row; two shapes meet (in contacts) only when the matrix says their layers collide. Queries
// (rays, overlaps) use layer masks instead: bit i stands for layer i.
struct LayerTable {
    static constexpr int count = 16;
    static constexpr uint32_t all = 0xFFFFu;

    std::array<std::string, count> names;    // "" for an unused layer
    std::array<uint16_t, count> collides{};  // row i: bit j set when layers i and j collide

    // Layer 0 "Default"; every layer collides with every other, as a fresh project does.
    static LayerTable defaults();

    int index(std::string_view name) const;  // -1 when no layer has this name
    bool collide(int a, int b) const;
    void set_collide(int a, int b, bool on);
    // Mask of the named layers; a name that is not a layer adds nothing.
    uint32_t mask(std::initializer_list<std::string_view> layer_names) const;
};

// Reads the "layers" object of the templates file:
//   { "names":  ["Default", "Player", "Wolf", ...],          index in the list = layer number
//     "matrix": { "Player": ["Default", "Wolf"], ... } }      who collides with whom
// The matrix is symmetric: a pair collides when either row lists the other. A layer without a row
// collides only with the layers whose rows list it. Throws AssetError naming `file` and the key.
LayerTable load_layers(const nlohmann::json& layers, std::string_view file = "assets/templates.json");

}  // namespace engine
