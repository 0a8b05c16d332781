#include "scenes/LobbyKeys.hpp"

#include "common/GameFramework.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "shell/MainController.hpp"

void LobbyKeys::on_frame() {
    // In a stage its own keys answer Esc (InGameKeys).
    if (!ctr || GameFramework::gameMgr || !world().input().key_pressed("escape")) return;
    if (engine::shown(ctr->FirstToonPanel)) return;
    if (engine::shown(ctr->TutorialPanel)) {
        ctr->CloseTutorial();
    } else if (engine::shown(ctr->doubleMoneyAdPage)) {
        ctr->doubleMoneyAdPage->set_active(false);
    } else if (engine::shown(ctr->SettingPage)) {
        ctr->SettingPage->set_active(false);
    } else if (engine::shown(ctr->LobbyUI)) {
        ctr->SetHomeBtnActive(false);  // the lobby's page quits the game rather than going home
        ctr->SettingPage->set_active(true);
    }
}
