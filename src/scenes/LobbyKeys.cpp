#include "scenes/LobbyKeys.hpp"

#include "common/GameFramework.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "shell/MainController.hpp"

namespace {

bool Shown(const engine::SceneObject* o) { return o && o->active(); }

}  // namespace

void LobbyKeys::on_frame() {
    // In a stage its own keys answer Esc (InGameKeys).
    if (!ctr || GameFramework::gameMgr || !world().input().key_pressed("escape")) return;
    if (Shown(ctr->FirstToonPanel)) return;
    if (Shown(ctr->TutorialPanel)) {
        ctr->CloseTutorial();
    } else if (Shown(ctr->doubleMoneyAdPage)) {
        ctr->doubleMoneyAdPage->set_active(false);
    } else if (Shown(ctr->SettingPage)) {
        ctr->SettingPage->set_active(false);
    } else if (Shown(ctr->LobbyUI)) {
        ctr->SetHomeBtnActive(false);  // the lobby's page quits the game rather than going home
        ctr->SettingPage->set_active(true);
    }
}
