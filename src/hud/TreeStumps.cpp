/*
 * Reuses a ring of sprites: Show places the next one at full alpha and restarts its age, and
 * on_frame advances the ages, fades the sprites and finally hides them.
 */
#include "hud/TreeStumps.hpp"

#include "engine/scene_object.hpp"
#include "engine/sprite.hpp"
#include "engine/world.hpp"

void TreeStumps::Show(engine::vec3 at) {
    if (sprites.empty()) return;
    // New slots start at the expired age, so on_frame skips sprites not yet shown.
    ages_.resize(sprites.size(), kStay + kFade);
    engine::SpriteRenderer* stump = sprites[next_];
    ages_[next_] = 0;
    stump->tint.a = 1;
    stump->object().set_position(at);
    stump->object().set_active(true);
    next_ = (next_ + 1) % sprites.size();
}

void TreeStumps::on_frame() {
    const float dt = static_cast<float>(world().time().frame_delta);
    for (size_t i = 0; i < ages_.size() && i < sprites.size(); ++i) {
        float& age = ages_[i];
        if (age >= kStay + kFade) continue;
        age += dt;
        engine::SpriteRenderer* stump = sprites[i];
        if (age >= kStay + kFade) {
            stump->object().set_active(false);
            continue;
        }
        stump->tint.a = age <= kStay ? 1 : 1 - (age - kStay) / kFade;
    }
}
