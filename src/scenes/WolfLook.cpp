#include "scenes/WolfLook.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "engine/animation.hpp"
#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "wolves/WolfMgr.hpp"

namespace {
// Animation names as views: compared by length first, so most names are told apart without a memcmp.
constexpr std::string_view kDeath = "death", kTrap = "trap";
}  // namespace

void WolfLook::on_late_frame() {
    if (!wolf) return;
    // Set only when the bar's width changes: a new scale is a move of the frame.
    const engine::vec3 barScale{wolf->maxHealtbargage, 1, 1};
    if (barFrame && barFrame->local_scale() != barScale) barFrame->set_local_scale(barScale);
    // A wolf past the last level animation wears the last one again, which still holds the death it
    // played: alive again, it stands up rather than staying faint until it next moves.
    engine::Skeleton* shown = wolf->ani;
    if (shown && wolf->Health > 0 && shown->current() == kDeath) shown->play("idle", true);
    const bool caught = shown && shown->current() == kTrap;
    if (stunStars && stunStars->active_self() != caught) stunStars->set_active(caught);
    const size_t n = std::min({levelLooks.size(), levelSprites.size(), wolf->levelAnis.size()});
    // Most frames none of this wolf's level animations changed: they are not visited at all.
    if (LevelsAsLooked(n)) return;
    if (worn_.size() < n) worn_.resize(n, -1);
    seenAnis_.assign(wolf->levelAnis.begin(), wolf->levelAnis.begin() + static_cast<ptrdiff_t>(n));
    seenLooks_.assign(levelLooks.begin(), levelLooks.begin() + static_cast<ptrdiff_t>(n));
    for (size_t i = 0; i < n; ++i) {
        engine::Skeleton* ani = wolf->levelAnis[i];
        if (ani) ani->join(watch_);
        if (!levelLooks[i] || !ani) continue;
        const signed char dead = ani->current() == kDeath;
        // Most frames the drawing is the one already worn: nothing to compare or copy.
        if (worn_[i] == dead) continue;
        const std::string& look = dead ? deadSprite : levelSprites[i];
        if (levelLooks[i]->sprite != look) levelLooks[i]->sprite = look;
        worn_[i] = dead;
    }
    lookedAt_ = watch_->plays;
    looked_ = true;
}

bool WolfLook::LevelsAsLooked(size_t n) const {
    if (!looked_ || lookedAt_ != watch_->plays || seenAnis_.size() != n) return false;
    // The lists of pointers compared as bytes, a level at a time being the slower way to the same.
    return n == 0 || (std::memcmp(seenAnis_.data(), wolf->levelAnis.data(), n * sizeof(engine::Skeleton*)) == 0 &&
                      std::memcmp(seenLooks_.data(), levelLooks.data(), n * sizeof(engine::SpriteRenderer*)) == 0);
}
