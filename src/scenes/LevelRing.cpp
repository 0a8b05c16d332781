/*
 * Polls the action bar's building level each late frame and moves the ring onto that level's
 * button, or hides it when there is none.
 */
#include "scenes/LevelRing.hpp"

#include "engine/scene_object.hpp"
#include "hud/InGameUIMgr.hpp"

void LevelRing::on_late_frame() {
    if (!ui || !ring) return;
    const int level = ui->GetBuildingLevel();
    const bool known = level >= 1 && level <= static_cast<int>(levelButtons.size()) && levelButtons[level - 1];
    ring->set_active(known);
    if (known) ring->set_local_position(levelButtons[level - 1]->local_position());
}
