/*
 * Turns the template JSON into a StageConfig. LoadStageConfig reads and parses the file, then
 * hands the document to ParseStageConfig, which passes one config through four readers, each
 * filling its own part. Every reader carries the file name, so that a failed check can say where
 * the value stands, and the config is returned only once all the checks have passed.
 */
#include "scenes/StageConfig.hpp"

#include <nlohmann/json.hpp>

#include "engine/asset_error.hpp"
#include "engine/json_reader.hpp"
#include "engine/json_text.hpp"
#include "engine/resources.hpp"

namespace scenes {
namespace {

using nlohmann::json;

// Each placed wolf is a whole actor made at stage start; no stage needs more than a few.
constexpr int kMaxWolvesPlaced = 100;

void ReadStage(const engine::JsonReader& s, StageConfig& c) {
    c.map = s.text("map");
    c.MAX_PLAYTIME = s.integer("MAX_PLAYTIME", 1);
    c.TRAP_PAY = s.integer("TRAP_PAY", 0);
    c.HOUSE_PAYS = s.integers<4>("HOUSE_PAYS");
    c.TOWER_PAYS = s.integers<3>("TOWER_PAYS");
    c.m_edgeBuffer = s.number("m_edgeBuffer", 0);
    c.wolvesPlaced = s.integer("wolvesPlaced", 0, kMaxWolvesPlaced);
    c.homeImage = s.text("homeImage");
    c.goldImage = s.text("goldImage");
}

void ReadHouses(const engine::JsonReader& top, StageConfig& c) {
    const json& h = top.at("houses");
    // The size is checked before the loop because indexing a const json array past its end is
    // undefined.
    if (!h.is_array() || h.size() != 4) top.fail("houses", "expected a list of 4 houses, levels 1 to 4 in order");
    for (size_t i = 0; i < 4; ++i) {
        const engine::JsonReader r(h[i], "houses[" + std::to_string(i) + "]", top.file());
        HouseConfig& house = c.houses[i];
        house.Level = r.integer("Level", 1);
        // Position decides the level: the entry at index 2 must say Level 3, so that houses[level
        // - 1] finds a level's house.
        if (house.Level != static_cast<int>(i) + 1)
            r.fail("Level", "expected " + std::to_string(i + 1) + " (levels in order)");
        house.reward = r.integer("reward", 0);
        house.sprite = r.text("sprite");
        house.deadSprite = r.text("deadSprite");
        house.size = r.size("size");
    }
}

void ReadHud(const engine::JsonReader& h, StageConfig& c) {
    c.redColor = h.colour("redColor");
    c.whiteColor = h.colour("whiteColor");
    c.ActionSpriteList = h.texts("ActionSpriteList", 4);
    // Each icon is compared with those before it, 0 + 1 + 2 + 3 = 6 pairs, so two equal names
    // cannot slip through.
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < i; ++j)
            if (c.ActionSpriteList[i] == c.ActionSpriteList[j])
                h.fail("ActionSpriteList", "expected four different icons");
    c.HouseSprites = h.texts("HouseSprites", 4);
    c.TowerSprites = h.texts("TowerSprites", 3);
}

void ReadRoulette(const engine::JsonReader& o, StageConfig& c) {
    c.initSpeed = o.number("initSpeed", 0.001f);
    c.breakSpeed = o.number("breakSpeed", 0.001f);
    c.keepSpeedTimeMin = o.number("keepSpeedTimeMin", 0);
    c.keepSpeedTimeMax = o.number("keepSpeedTimeMax", 0);
    // Equal times pass: a minimum and maximum of 2 are accepted, a minimum of 3 with a maximum of
    // 2 is not.
    if (c.keepSpeedTimeMax < c.keepSpeedTimeMin) o.fail("keepSpeedTimeMax", "expected keepSpeedTimeMin or more");
    const json& prizes = o.at("prizes");
    if (!prizes.is_array() || prizes.empty()) o.fail("prizes", "expected a list of at least one prize");
    for (size_t i = 0; i < prizes.size(); ++i) {
        const engine::JsonReader prize(prizes[i], "roulette.prizes[" + std::to_string(i) + "]", o.file());
        c.prizes.push_back({prize.text("name"), prize.text("sprite")});
    }
}

}  // namespace

StageConfig ParseStageConfig(const json& templates, const std::string& file) {
    const engine::JsonReader top(templates, "", file);
    StageConfig c;
    ReadStage(top.sub("stage"), c);
    // "houses" holds a list, so its reader gets the top level and opens each entry itself; the
    // other three get the reader of their own key.
    ReadHouses(top, c);
    ReadHud(top.sub("hud"), c);
    ReadRoulette(top.sub("roulette"), c);
    return c;
}

StageConfig LoadStageConfig(const std::string& path) {
    json doc;
    try {
        // Only a syntax error is rewrapped, so that it names the file as the other asset errors
        // do; anything else thrown here passes through unchanged.
        doc = engine::parse_json(engine::Resources::read_file(path));
    } catch (const json::parse_error& e) { throw engine::AssetError(path + ": not valid JSON (" + e.what() + ")"); }
    return ParseStageConfig(doc, path);
}

}  // namespace scenes
