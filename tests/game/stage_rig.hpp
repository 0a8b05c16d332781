#pragma once
// A running stage for the stage tests: the whole game booted in a test world, a returning
// player's lobby, and the "InGame" scene started from it, driven frame by frame. The stage table
// is the test's own, so that a test decides how many wolves and birds take part.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "game/shell_test_world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "shell/MainController.hpp"
#include "stage/HouseMgr.hpp"
#include "stage/InGameMgr.hpp"

namespace stage_test {

struct StageOptions {
    int wolves = 0;
    int birds = 0;
    int cash = 0;
    const char* language = "KOREAN";
};

class StageGame {
public:
    explicit StageGame(StageOptions o = {}) {
        assets.write("resources/CSV/MapCsv.csv", "STAGE,WolfCount,BirdCount,Dash,UltraWave\n101," +
                                                     std::to_string(o.wolves) + "," + std::to_string(o.birds) +
                                                     ",0,0\n102,1,0,0,0\n");
        game.use_assets({assets.root(), BARN_ASSET_DIR, BARN_BUILD_ASSET_DIR});
        shell_test::returning_player(game.store());
        game.store().set_text("Language", o.language);
        game.store().set_int("CASH", o.cash);
        game.boot();
        if (!game.run_until([&] { return game.shown("LobbyUI"); }, 6)) ADD_FAILURE() << "no lobby";
        game.ctr().StartGame();
        if (!game.run_until([&] { return GameFramework::gameMgr != nullptr; }, 6)) ADD_FAILURE() << "no stage";
        stage = GameFramework::gameMgr;
        ui = stage ? stage->uiCtr : nullptr;
    }

    void Seconds(double s) { game.run(s); }
    // Runs on to just after the clock's tick `n` (ticks come once per game second).
    void ToTick(int n) {
        for (int frames = 0; stage->playTime < n; ++frames) {
            if (frames > 60 * 400) {
                ADD_FAILURE() << "the clock stands still at " << stage->playTime << " (paused?)";
                return;
            }
            game.frame();
        }
        game.frame();
    }
    MainController& main() { return game.ctr(); }
    engine::World& world() { return game.world; }
    std::string InfoText() const { return ui->infoText->text; }
    std::vector<nlohmann::json> Events(const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (auto& e : game.events)
            if (e.kind == kind) out.push_back(e.fields);
        return out;
    }
    HouseMgr* House(int level, size_t i) {
        auto& placed = stage->HouseActivePool.at(static_cast<size_t>(level - 1));
        if (i >= placed.size()) return nullptr;
        return (*std::next(placed.begin(), static_cast<long>(i)))->get_component<HouseMgr>();
    }
    // Makes House the main action at a level and builds `count` houses.
    void BuildHouses(int level, int count) {
        if (ui->GetCrrActionType() != ActionEnum::House)
            for (size_t k = 0; k < ui->ActionSpriteList.size(); ++k)
                if (ui->ActionTypeList[ui->ActionSpriteList[k]] == ActionEnum::House)
                    ui->SwitchActionBtn(static_cast<int>(k));
        ui->SetBuildingLevel(level);
        for (int i = 0; i < count; ++i) stage->DoAction();
    }

    shell_test::TempAssets assets;
    shell_test::ShellWorld game;
    InGameMgr* stage = nullptr;
    InGameUIMgr* ui = nullptr;
};

}  // namespace stage_test
