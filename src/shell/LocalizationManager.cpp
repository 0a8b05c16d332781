/*
 * Keeps one table of label texts in memory and answers lookups from it. A load empties the table,
 * fills it from the file if that exists, and then sets the ready flag whatever happened, so a
 * routine polling the flag is not held up by a failed load.
 */
#include "shell/LocalizationManager.hpp"

#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "shell/LocalizationData.hpp"

LocalizationManager* LocalizationManager::instance = nullptr;

LocalizationManager::~LocalizationManager() {
    // A duplicate destroyed by on_create must not clear the pointer to the first manager.
    if (instance == this) instance = nullptr;
}

void LocalizationManager::on_create() {
    // A second front-end object goes; the first one stays for the whole run.
    if (instance == nullptr) instance = this;
    else if (instance != this) world().destroy(object());
}

void LocalizationManager::LoadLocalizedText(const std::string& fileName) {
    // An empty table is not the same as none: LocalizedText takes any engaged table as loaded, so
    // labels then show missingTextString.
    localizedText.emplace();
    std::string file = fileName + ".txt";
    engine::Resources& res = world().resources();
    if (res.raw_exists(file)) FillTable(file);
    else world().log().error("Cannot find file");
    isReady = true;
}

void LocalizationManager::FillTable(const std::string& file) {
    engine::Log& log = world().log();
    std::string text;
    try {
        text = world().resources().raw_read(file);
    } catch (const std::exception& e) {
        log.error(std::string("Cannot read file: ") + e.what());
        return;
    }
    LocalizationData data;
    std::string error;
    if (!LocalizationData::FromJson(text, data, error)) {
        // A broken table counts as an empty one: the labels show the missing-text string.
        log.error(file + ": " + error + "; the table stays empty");
        return;
    }
    for (auto& item : data.items) {
        // emplace leaves an existing entry untouched and reports it through the flag.
        auto [it, added] = localizedText->emplace(item.key, item.value);
        if (!added) log.error(file + ": the key \"" + item.key + "\" occurs twice; the first text is kept");
    }
    log.info("Data loaded. Dictionary containts :" + std::to_string(localizedText->size()) + " entries");
}

std::string LocalizationManager::GetLocalizedValue(const std::string& key) const {
    if (localizedText) {
        auto it = localizedText->find(key);
        if (it != localizedText->end()) return it->second;
    }
    return missingTextString;
}
