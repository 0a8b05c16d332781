#include "scenes/InGameKeys.hpp"

#include <string>

#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "shell/MainController.hpp"
#include "stage/InGameMgr.hpp"

// Esc (a gamepad's B or Start) closes the panel on top; with none open it opens the settings page.
// The result panel and a spinning wheel wait for their own buttons.
void InGameKeys::Back() {
    MainController* main = stage->mainCtr;
    if (main && engine::shown(main->SettingPage)) {
        main->SettingPage->set_active(false);
        main->SetTimescale(1);
    } else if (engine::shown(ui->RouletteAdPanel)) {
        ui->CloseRouletteAdPanel();
    } else if (engine::shown(ui->doubleTimePanel)) {
        ui->CloseDoubleTimeUI();
    } else if (world().time_scale() > 0) {
        stage->OpenSetting();
    }
}

void InGameKeys::on_frame() {
    engine::World& w = world();
    if (!stage || !ui) return;
    const engine::Input& in = w.input();
    if (in.key_pressed("escape")) {
        Back();
        return;
    }
    if (w.time_scale() <= 0) return;
    if (in.key_pressed("tab")) {
        ui->SwitchActionBtn(nextSlot);
        nextSlot = (nextSlot + 1) % 3;
    }
    for (int level = 1; level <= 4; ++level)
        if (in.key_pressed(std::to_string(level))) ui->SetBuildingLevel(level);
    if (in.key_pressed("space")) stage->DoAction();
}
