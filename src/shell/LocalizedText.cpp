/*
 * Puts either the table's text or the scene's own text into the label on the same object, reading
 * the stored language each time it is applied.
 */
#include "shell/LocalizedText.hpp"

#include <vector>

#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "shell/LocalizationManager.hpp"

void LocalizedText::on_first_frame() { Apply(); }

void LocalizedText::Apply() {
    auto* label = object().get_component<engine::Label>();
    if (!label) return;
    // Read a single time: after a switch to English the label holds the table's text, and reading
    // it again would lose the original.
    if (!ownText_) ownText_ = label->text;
    const LocalizationManager* manager = LocalizationManager::instance;
    // Before any table the scene's text stays, whatever the setting says.
    const bool english = world().settings().get_text("Language") != "KOREAN" && manager && manager->localizedText;
    label->text = english ? manager->GetLocalizedValue(key) : *ownText_;
}

void LocalizedText::ApplyAll(engine::World& world) {
    std::vector<LocalizedText*> all;
    for (auto& root : world.roots()) root->get_components_in_children<LocalizedText>(all, true);
    for (LocalizedText* text : all)
        if (text->ownText_) text->Apply();
}
