#include "scenes/WolfLook.hpp"

#include <algorithm>

#include "engine/animation.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "wolves/WolfMgr.hpp"

void WolfLook::on_late_frame() {
    if (!wolf) return;
    if (barFrame) barFrame->set_local_scale({wolf->maxHealtbargage, 1, 1});
    // A wolf past the last level animation wears the last one again, which still holds the death it
    // played: alive again, it stands up rather than staying faint until it next moves.
    engine::Skeleton* shown = wolf->ani;
    if (shown && wolf->Health > 0 && shown->current() == "death") shown->play("idle", true);
    const bool caught = shown && shown->current() == "trap";
    if (stunStars && stunStars->active_self() != caught) stunStars->set_active(caught);
    const size_t n = std::min({levelLooks.size(), levelSprites.size(), wolf->levelAnis.size()});
    for (size_t i = 0; i < n; ++i) {
        const engine::Skeleton* ani = wolf->levelAnis[i];
        if (levelLooks[i] && ani) levelLooks[i]->sprite = ani->current() == "death" ? deadSprite : levelSprites[i];
    }
}
