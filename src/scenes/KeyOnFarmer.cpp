/*
 * Compares the key object's state with GetHasKey each late frame and switches it only on a
 * difference; without a gameMgr it is hidden.
 */
#include "scenes/KeyOnFarmer.hpp"

#include "common/GameFramework.hpp"
#include "engine/scene_object.hpp"
#include "stage/InGameMgr.hpp"

void KeyOnFarmer::on_late_frame() {
    if (!key) return;
    const bool carried = GameFramework::gameMgr && GameFramework::gameMgr->GetHasKey();
    if (key->active_self() != carried) key->set_active(carried);
}
