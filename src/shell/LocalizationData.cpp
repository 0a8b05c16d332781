/*
 * Checks the shape of the parsed document step by step before taking any string out of it, so
 * malformed input ends in a message and a false result. Valid entries go into the list in file
 * order, duplicates included.
 */
#include "shell/LocalizationData.hpp"

#include <nlohmann/json.hpp>

#include "engine/json_text.hpp"

bool LocalizationData::FromJson(const std::string& text, LocalizationData& out, std::string& error) {
    out.items.clear();
    nlohmann::json doc = engine::parse_json_or_discarded(text);
    if (doc.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array()) {
        error = "expected an object with an array member \"items\"";
        return false;
    }
    const auto& items = doc["items"];
    // An empty array is a valid table and gives an empty list.
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        if (!item.is_object() || !item.contains("key") || !item["key"].is_string() || !item.contains("value") ||
            !item["value"].is_string()) {
            error = "items[" + std::to_string(i) + "]: expected string members \"key\" and \"value\"";
            // Entries accepted before the faulty one are dropped as well.
            out.items.clear();
            return false;
        }
        out.items.push_back({item["key"].get<std::string>(), item["value"].get<std::string>()});
    }
    return true;
}
