/*
 * Keeps the layer names and a symmetric collision matrix of one 16-bit row per layer, and fills
 * both from JSON. load_layers() reads the names first, since the matrix rows are resolved through
 * them, then switches on each listed pair with set_collide(). Bad input throws at the first fault,
 * so a caller gets a complete table or none.
 */
#include "engine/layers.hpp"

#include <nlohmann/json.hpp>

#include "engine/asset_error.hpp"

namespace engine {

LayerTable LayerTable::defaults() {
    LayerTable t;
    t.names[0] = "Default";
    // All 16 bits of every row, so a layer also collides with itself.
    t.collides.fill(static_cast<uint16_t>(all));
    return t;
}

int LayerTable::index(std::string_view name) const {
    // Unused layers hold "", so without this an empty name would match the first of them.
    if (name.empty()) return -1;
    for (int i = 0; i < count; ++i)
        if (names[i] == name) return i;
    return -1;
}

bool LayerTable::collide(int a, int b) const {
    if (a < 0 || b < 0 || a >= count || b >= count) return false;
    return (collides[a] >> b) & 1u;
}

// Writes both rows to keep the matrix symmetric, as collide() reads only row a. Switching on 1 and
// 3 sets bit 3 (0x0008) in row 1 and bit 1 (0x0002) in row 3. Numbers off the table change
// nothing.
void LayerTable::set_collide(int a, int b, bool on) {
    if (a < 0 || b < 0 || a >= count || b >= count) return;
    auto bit = [](int i) { return static_cast<uint16_t>(1u << i); };
    if (on) {
        collides[a] |= bit(b);
        collides[b] |= bit(a);
    } else {
        collides[a] &= static_cast<uint16_t>(~bit(b));
        collides[b] &= static_cast<uint16_t>(~bit(a));
    }
}

// Layers 0 and 2 give binary 101, which is 5.
uint32_t LayerTable::mask(std::initializer_list<std::string_view> layer_names) const {
    uint32_t m = 0;
    for (auto n : layer_names)
        if (int i = index(n); i >= 0) m |= 1u << i;
    return m;
}

namespace {

[[noreturn]] void fail(std::string_view file, const std::string& key, const std::string& what) {
    throw AssetError(std::string(file) + ": key \"" + key + "\": " + what);
}

std::string known_names(const LayerTable& t) {
    std::string out;
    for (auto& n : t.names) {
        if (n.empty()) continue;
        if (!out.empty()) out += ", ";
        out += n;
    }
    return out;
}

int layer_of(const LayerTable& t, const std::string& name, std::string_view file, const std::string& key) {
    int i = t.index(name);
    if (i < 0) fail(file, key, "unknown layer \"" + name + "\" (the layers are: " + known_names(t) + ")");
    return i;
}

}  // namespace

LayerTable load_layers(const nlohmann::json& j, std::string_view file) {
    if (!j.is_object()) fail(file, "layers", "expected an object with \"names\" and \"matrix\"");
    if (!j.contains("names") || !j["names"].is_array())
        fail(file, "layers.names", "expected a list of up to 16 layer names");
    const auto& names = j["names"];
    // The upper bound keeps the writes to t.names[i] below inside the array.
    if (names.empty() || names.size() > LayerTable::count)
        fail(file, "layers.names", "expected 1 to 16 names, found " + std::to_string(names.size()));

    // Starts with no bit set, unlike defaults(): a pair that no row lists stays off, even a layer
    // with itself.
    LayerTable t;
    for (size_t i = 0; i < names.size(); ++i) {
        std::string key = "layers.names[" + std::to_string(i) + "]";
        if (!names[i].is_string()) fail(file, key, "expected a string (\"\" for an unused layer)");
        std::string n = names[i].get<std::string>();
        // Looked up before the name is stored, so only earlier entries can match. Empty names may
        // repeat.
        if (!n.empty() && t.index(n) >= 0) fail(file, key, "layer \"" + n + "\" is named twice");
        t.names[i] = std::move(n);
    }

    if (!j.contains("matrix") || !j["matrix"].is_object())
        fail(file, "layers.matrix", "expected an object: layer name -> list of the layer names it collides with");
    for (auto& [row, list] : j["matrix"].items()) {
        std::string key = "layers.matrix." + row;
        // An empty row name fails here too, so an unused layer cannot have a row.
        int a = layer_of(t, row, file, key);
        if (!list.is_array()) fail(file, key, "expected a list of layer names");
        for (size_t k = 0; k < list.size(); ++k) {
            std::string item_key = key + "[" + std::to_string(k) + "]";
            if (!list[k].is_string()) fail(file, item_key, "expected a layer name");
            t.set_collide(a, layer_of(t, list[k].get<std::string>(), file, item_key), true);
        }
    }
    return t;
}

}  // namespace engine
