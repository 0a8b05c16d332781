/*
 * Chooses the drawing late in the frame: direction indexes 0 and 1 are up, 2 and 3 down.
 */
#include "actors/FarmerLook.hpp"

#include "actors/PlayerManager.hpp"
#include "engine/sprite.hpp"

void FarmerLook::on_late_frame() {
    if (!player || !look) return;
    look->sprite = player->playerDirIndex < 2 ? upSprite : downSprite;
}
