/*
 * Show takes the label at next, even if its last popup is still rising, and on_frame ages each
 * running popup until kLife hides its label. popups[i] always belongs to labels[i], and an age of
 * kLife marks a slot as idle.
 */
#include "hud/GainPopups.hpp"

#include <string>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"

void GainPopups::Show(engine::vec3 at, int amount) {
    if (labels.empty() || amount <= 0) return;
    popups.resize(labels.size());
    engine::Label* label = labels[next];
    popups[next] = {at + engine::vec3{0, 0.5f, 0}, 0};
    label->text = "+" + std::to_string(amount);
    label->object().set_position(popups[next].from);
    label->object().set_active(true);
    next = (next + 1) % labels.size();
}

void GainPopups::on_frame() {
    const float dt = static_cast<float>(world().time().frame_delta);
    for (size_t i = 0; i < popups.size() && i < labels.size(); ++i) {
        Popup& p = popups[i];
        if (p.age >= kLife) continue;
        p.age += dt;
        engine::Label* label = labels[i];
        if (p.age >= kLife) {
            label->object().set_active(false);
            continue;
        }
        const float t = p.age / kLife;
        label->object().set_position(p.from + engine::vec3{0, kRise * t, 0});
        // Opaque for the first 60% of the life, then linear: t = 0.8 gives 0.5.
        label->tint.a = t < 0.6f ? 1 : 1 - (t - 0.6f) / 0.4f;
        label->outline.a = label->tint.a;
    }
}
