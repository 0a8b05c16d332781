#pragma once
// The real game in a test's own world, driven frame by frame at 60 frames a second: the front end
// (ShellWorld: the game's scenes booted into "Boot", taps routed like a player's) and a running
// stage on it (StageGame: a returning player's lobby and the "InGame" scene started from it, with
// the test's own stage table). Its asset folder comes from support/game_assets.hpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/scripted_ads.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "scenes/Scenes.hpp"
#include "shell/MainController.hpp"
#include "stage/HouseMgr.hpp"
#include "stage/InGameMgr.hpp"
#include "support/game_assets.hpp"

namespace shell_test {

inline constexpr double kFrame = 1.0 / 60.0;

class ShellWorld {
public:
    explicit ShellWorld(std::unique_ptr<engine::SettingsStore> store = nullptr) {
        world.log().capture(true);
        if (store) world.set_settings(std::move(store));
        world.events().set_sink([this](std::string_view kind, const nlohmann::json& fields) {
            events.push_back({std::string(kind), fields});
        });
        scenes::register_all(world);
    }
    void use_assets(const std::vector<std::string>& roots) {
        world.set_resources(std::make_unique<engine::Resources>(roots));
    }
    void boot() { world.switch_scene_now("Boot"); }

    void frame() { world.frame(kFrame); }
    void run(double seconds) {
        for (int n = static_cast<int>(seconds * 60 + 0.5); n > 0; --n) frame();
    }
    // Runs frames until `done` holds, at most `seconds`; false if it never did.
    template <class F>
    bool run_until(F done, double seconds = 10) {
        for (int n = static_cast<int>(seconds * 60); n > 0; --n) {
            if (done()) return true;
            frame();
        }
        return done();
    }

    MainController& ctr() {
        engine::SceneObject* ui = world.find("MainUI");
        if (!ui) throw std::runtime_error("no MainUI");
        return *ui->get_component<MainController>();
    }
    engine::ScriptedAdService& ads() { return dynamic_cast<engine::ScriptedAdService&>(world.ads()); }
    engine::SettingsStore& store() { return world.settings(); }

    // True when an object of this name or path is shown.
    bool shown(const std::string& name) const { return world.find(name) != nullptr; }
    // Presses and releases at the centre of a shown widget, as a finger does, and runs the frame.
    void tap(const std::string& name) {
        engine::SceneObject* obj = world.find(name);
        ASSERT_NE(obj, nullptr) << name << " is not shown";
        auto* widget = obj->get_component<engine::Widget>();
        ASSERT_NE(widget, nullptr) << name << " is no widget";
        engine::vec2 at = widget->screen_rect().center();
        world.input().push_pointer({engine::PointerPhase::down, 0, at});
        world.input().push_pointer({engine::PointerPhase::up, 0, at});
        frame();
    }
    // The text of a shown label.
    std::string text(const std::string& name) const {
        engine::SceneObject* obj = world.find(name);
        auto* label = obj ? obj->get_component<engine::Label>() : nullptr;
        return label ? label->text : "<no label " + name + ">";
    }
    bool logged(const std::string& text) { return world.log().contains(text); }
    std::vector<std::string> scene_names() const {
        std::vector<std::string> out;
        for (auto& e : events)
            if (e.kind == "scene") out.push_back(e.fields["name"]);
        return out;
    }
    int count_events(const std::string& kind) const {
        int n = 0;
        for (auto& e : events) n += e.kind == kind;
        return n;
    }

    struct Event {
        std::string kind;
        nlohmann::json fields;
    };
    engine::World world;
    std::vector<Event> events;
};

// Settings that make the lobby come up at once after the logo, in Korean.
inline void returning_player(engine::SettingsStore& s) {
    s.set_int("IS_FIRST", 1);
    s.set_text("Language", "KOREAN");
}

}  // namespace shell_test

// A running stage for the stage tests: the whole game booted in a test world, a returning
// player's lobby, and the "InGame" scene started from it, driven frame by frame. The stage table
// is the test's own, so that a test decides how many wolves and birds take part.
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
        assets.write("resources/CSV/MapCsv.csv", test_support::kStageTableHead +
                                                     test_support::StageRow(101, o.wolves, o.birds) +
                                                     test_support::StageRow(102, 1));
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

    test_support::TempAssets assets;
    shell_test::ShellWorld game;
    InGameMgr* stage = nullptr;
    InGameUIMgr* ui = nullptr;
};

}  // namespace stage_test
