#include "shell/LocalizedText.hpp"

#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "shell/LocalizationManager.hpp"

void LocalizedText::on_first_frame() {
    if (world().settings().get_text("Language") == "KOREAN") return;
    LocalizationManager* manager = LocalizationManager::instance;
    if (!manager || !manager->localizedText) return;  // before any table: keep the scene text
    if (auto* label = object().get_component<engine::Label>()) label->text = manager->GetLocalizedValue(key);
}
