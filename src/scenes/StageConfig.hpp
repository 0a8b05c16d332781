#pragma once
#include <array>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/math.hpp"

namespace scenes {

// One house level as the stage scene's template gives it.
struct HouseConfig {
    int Level = 1;
    int reward = 0;
    std::string sprite, deadSprite;
    engine::vec2 size{0.9f, 0.9f};
};

struct PrizeConfig {
    std::string name, sprite;
};

// The stage scene's editor values, read from the "stage", "houses", "hud" and "roulette" keys of
// assets/templates.json.
struct StageConfig {
    std::string map = "maps/farm.tmx";
    int MAX_PLAYTIME = 300;
    int TRAP_PAY = 30;
    std::array<int, 4> HOUSE_PAYS{};
    std::array<int, 3> TOWER_PAYS{};
    float m_edgeBuffer = 0;
    int wolvesPlaced = 0;
    std::string homeImage, goldImage;
    std::array<HouseConfig, 4> houses;

    engine::color redColor, whiteColor;
    std::vector<std::string> ActionSpriteList, HouseSprites, TowerSprites;

    float initSpeed = 0, breakSpeed = 0, keepSpeedTimeMin = 0, keepSpeedTimeMax = 0;
    std::vector<PrizeConfig> prizes;
};

// Reads and checks the stage's keys. Throws engine::AssetError naming `file`, the key and what was
// expected.
StageConfig ParseStageConfig(const nlohmann::json& templates, const std::string& file);
// Reads assets/templates.json from the world's resources.
StageConfig LoadStageConfig(const std::string& path);

}  // namespace scenes
