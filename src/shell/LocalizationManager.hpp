#pragma once
#include <map>
#include <optional>
#include <string>

#include "engine/component.hpp"

// Holds the English texts of the labels. Korean is written into the scenes; choosing English
// loads the table file from the raw data folder, and labels that come into use afterwards take
// their text from it.
class LocalizationManager : public engine::Component {
public:
    static LocalizationManager* instance;

    std::optional<std::map<std::string, std::string>> localizedText;  // none until the first load
    bool isReady = false;
    std::string missingTextString = "Localized text not found";

    ~LocalizationManager() override;
    void on_create() override;

    // Loads "<fileName>.txt" from the raw data folder, replacing the table. Never throws: a missing
    // or broken file leaves an empty table and an error line. Ready afterwards in every case.
    void LoadLocalizedText(const std::string& fileName);
    std::string GetLocalizedValue(const std::string& key) const;
    bool GetIsReady() const { return isReady; }

private:
    void FillTable(const std::string& file);
};
