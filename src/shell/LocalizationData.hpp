#pragma once
#include <string>
#include <vector>

#include "shell/LocalizationItem.hpp"

// The contents of a localization table file: {"items": [{"key": ..., "value": ...}, ...]}.
struct LocalizationData {
    std::vector<LocalizationItem> items;

    // Reads the JSON text of a table file. Returns false, with no items and a message in `error`
    // naming the item where it can, when the text is not such a table.
    static bool FromJson(const std::string& text, LocalizationData& out, std::string& error);
};
