#include "scenes/StageConfig.hpp"

#include <nlohmann/json.hpp>

#include "engine/asset_error.hpp"
#include "engine/resources.hpp"

namespace scenes {
namespace {

using nlohmann::json;

// Each placed wolf is a whole actor made at stage start; no stage needs more than a few.
constexpr int kMaxWolvesPlaced = 100;

class Reader {
public:
    explicit Reader(const std::string& file) : file_(file) {}

    [[noreturn]] void Fail(const std::string& key, const std::string& expected) const {
        throw engine::AssetError(file_ + ": key \"" + key + "\": expected " + expected);
    }
    const json& At(const json& obj, const std::string& name, const std::string& key) const {
        if (!obj.is_object() || !obj.contains(name)) Fail(key, "to be present");
        return obj.at(name);
    }
    // Every count and price has a ceiling, so that no value can make the game run out of memory or overflow.
    int Int(const json& obj, const std::string& name, const std::string& at, int min, int max = 1000000000) const {
        const std::string key = at + "." + name;
        const json& v = At(obj, name, key);
        // A number above the signed 64-bit range is stored unsigned; reading it signed would wrap it.
        auto in_range = [&] {
            if (v.is_number_unsigned()) {
                const unsigned long long u = v.get<unsigned long long>();
                return (min <= 0 || u >= static_cast<unsigned long long>(min)) && u <= static_cast<unsigned long long>(max);
            }
            return v.get<long long>() >= min && v.get<long long>() <= max;
        };
        if (!v.is_number_integer() || !in_range())
            Fail(key, "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
        return v.get<int>();
    }
    float Float(const json& obj, const std::string& name, const std::string& at, float min) const {
        const std::string key = at + "." + name;
        const json& v = At(obj, name, key);
        if (!v.is_number() || v.get<double>() < min) Fail(key, "a number of at least " + std::to_string(min));
        return v.get<float>();
    }
    std::string Text(const json& obj, const std::string& name, const std::string& at) const {
        const std::string key = at + "." + name;
        const json& v = At(obj, name, key);
        if (!v.is_string() || v.get<std::string>().empty()) Fail(key, "a non-empty text");
        return v.get<std::string>();
    }
    std::vector<std::string> Texts(const json& obj, const std::string& name, const std::string& at,
                                   size_t count) const {
        const std::string key = at + "." + name;
        const json& v = At(obj, name, key);
        if (!v.is_array() || v.size() != count) Fail(key, "a list of " + std::to_string(count) + " texts");
        std::vector<std::string> out;
        for (auto& e : v) {
            if (!e.is_string() || e.get<std::string>().empty()) Fail(key, "a list of non-empty texts");
            out.push_back(e.get<std::string>());
        }
        return out;
    }
    template <size_t N>
    std::array<int, N> Ints(const json& obj, const std::string& name, const std::string& at) const {
        const std::string key = at + "." + name;
        const json& v = At(obj, name, key);
        if (!v.is_array() || v.size() != N) Fail(key, "a list of " + std::to_string(N) + " whole numbers");
        std::array<int, N> out{};
        for (size_t i = 0; i < N; ++i) {
            if (!v[i].is_number_integer() || v[i].get<long long>() < 0 || v[i].get<long long>() > 1000000000)
                Fail(key, "a list of whole numbers of 0 or more");
            out[i] = v[i].get<int>();
        }
        return out;
    }
    engine::color Color(const json& obj, const std::string& name, const std::string& at) const {
        const std::string key = at + "." + name;
        const json& v = At(obj, name, key);
        if (!v.is_array() || v.size() != 4) Fail(key, "a colour [r, g, b, a] of numbers from 0 to 1");
        float c[4];
        for (size_t i = 0; i < 4; ++i) {
            if (!v[i].is_number() || v[i].get<double>() < 0 || v[i].get<double>() > 1)
                Fail(key, "a colour [r, g, b, a] of numbers from 0 to 1");
            c[i] = v[i].get<float>();
        }
        return {c[0], c[1], c[2], c[3]};
    }
    engine::vec2 Size(const json& obj, const std::string& name, const std::string& at) const {
        const std::string key = at + "." + name;
        const json& v = At(obj, name, key);
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || v[0].get<double>() <= 0 ||
            v[1].get<double>() <= 0)
            Fail(key, "a size [width, height] of positive numbers");
        return {v[0].get<float>(), v[1].get<float>()};
    }

private:
    std::string file_;
};

void ReadStage(const Reader& r, const json& s, StageConfig& c) {
    c.map = r.Text(s, "map", "stage");
    c.MAX_PLAYTIME = r.Int(s, "MAX_PLAYTIME", "stage", 1);
    c.TRAP_PAY = r.Int(s, "TRAP_PAY", "stage", 0);
    c.HOUSE_PAYS = r.Ints<4>(s, "HOUSE_PAYS", "stage");
    c.TOWER_PAYS = r.Ints<3>(s, "TOWER_PAYS", "stage");
    c.m_edgeBuffer = r.Float(s, "m_edgeBuffer", "stage", 0);
    c.wolvesPlaced = r.Int(s, "wolvesPlaced", "stage", 0, kMaxWolvesPlaced);
    c.homeImage = r.Text(s, "homeImage", "stage");
    c.goldImage = r.Text(s, "goldImage", "stage");
}

void ReadHouses(const Reader& r, const json& h, StageConfig& c) {
    if (!h.is_array() || h.size() != 4) r.Fail("houses", "a list of 4 houses, levels 1 to 4 in order");
    for (size_t i = 0; i < 4; ++i) {
        const std::string at = "houses[" + std::to_string(i) + "]";
        HouseConfig& house = c.houses[i];
        house.Level = r.Int(h[i], "Level", at, 1);
        if (house.Level != static_cast<int>(i) + 1) r.Fail(at + ".Level", std::to_string(i + 1) + " (levels in order)");
        house.reward = r.Int(h[i], "reward", at, 0);
        house.sprite = r.Text(h[i], "sprite", at);
        house.deadSprite = r.Text(h[i], "deadSprite", at);
        house.size = r.Size(h[i], "size", at);
    }
}

void ReadHud(const Reader& r, const json& h, StageConfig& c) {
    c.redColor = r.Color(h, "redColor", "hud");
    c.whiteColor = r.Color(h, "whiteColor", "hud");
    c.ActionSpriteList = r.Texts(h, "ActionSpriteList", "hud", 4);
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < i; ++j)
            if (c.ActionSpriteList[i] == c.ActionSpriteList[j]) r.Fail("hud.ActionSpriteList", "four different icons");
    c.HouseSprites = r.Texts(h, "HouseSprites", "hud", 4);
    c.TowerSprites = r.Texts(h, "TowerSprites", "hud", 3);
}

void ReadRoulette(const Reader& r, const json& o, StageConfig& c) {
    c.initSpeed = r.Float(o, "initSpeed", "roulette", 0.001f);
    c.breakSpeed = r.Float(o, "breakSpeed", "roulette", 0.001f);
    c.keepSpeedTimeMin = r.Float(o, "keepSpeedTimeMin", "roulette", 0);
    c.keepSpeedTimeMax = r.Float(o, "keepSpeedTimeMax", "roulette", 0);
    if (c.keepSpeedTimeMax < c.keepSpeedTimeMin) r.Fail("roulette.keepSpeedTimeMax", "keepSpeedTimeMin or more");
    const json& prizes = r.At(o, "prizes", "roulette.prizes");
    if (!prizes.is_array() || prizes.empty()) r.Fail("roulette.prizes", "a list of at least one prize");
    for (size_t i = 0; i < prizes.size(); ++i) {
        const std::string at = "roulette.prizes[" + std::to_string(i) + "]";
        c.prizes.push_back({r.Text(prizes[i], "name", at), r.Text(prizes[i], "sprite", at)});
    }
}

}  // namespace

StageConfig ParseStageConfig(const json& templates, const std::string& file) {
    Reader r(file);
    StageConfig c;
    ReadStage(r, r.At(templates, "stage", "stage"), c);
    ReadHouses(r, r.At(templates, "houses", "houses"), c);
    ReadHud(r, r.At(templates, "hud", "hud"), c);
    ReadRoulette(r, r.At(templates, "roulette", "roulette"), c);
    return c;
}

StageConfig LoadStageConfig(const std::string& path) {
    json doc;
    try {
        doc = json::parse(engine::Resources::read_file(path));
    } catch (const json::parse_error& e) {
        throw engine::AssetError(path + ": not valid JSON (" + e.what() + ")");
    }
    return ParseStageConfig(doc, path);
}

}  // namespace scenes
