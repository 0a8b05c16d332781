#include "scenes/InGameKeys.hpp"

#include <string>

#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "stage/InGameMgr.hpp"

void InGameKeys::on_frame() {
    engine::World& w = world();
    if (!stage || !ui || w.time_scale() <= 0) return;
    const engine::Input& in = w.input();
    if (in.key_pressed("escape")) {
        stage->OpenSetting();
        return;
    }
    if (in.key_pressed("tab")) {
        ui->SwitchActionBtn(nextSlot);
        nextSlot = (nextSlot + 1) % 3;
    }
    for (int level = 1; level <= 4; ++level)
        if (in.key_pressed(std::to_string(level))) ui->SetBuildingLevel(level);
    if (in.key_pressed("space")) stage->DoAction();
}
