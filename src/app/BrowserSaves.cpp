#include "app/BrowserSaves.hpp"

#include <climits>

namespace app {

BrowserSaves::BrowserSaves(const nlohmann::json& stored, Keys keys, Send send, std::string name)
    : keys_(std::move(keys)), send_(std::move(send)), name_(std::move(name)) {
    if (!stored.is_object()) return;
    for (auto& [key, v] : stored.items()) {
        Value value;
        value.key = key;
        if (v.is_number_integer() && v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX) {
            value.is_int = true;
            value.int_value = v.get<int>();
        } else if (v.is_string()) {
            value.text_value = v.get<std::string>();
        } else {
            continue;  // nothing this game wrote: left where it is, unread
        }
        stored_.push_back(std::move(value));
    }
}

BrowserSaves::Keys BrowserSaves::game_keys() { return {{"CASH"}, {"STAGE"}}; }

std::vector<BrowserSaves::Value> BrowserSaves::load() {
    for (auto& v : stored_)
        if (v.is_int && keys_.counters.count(v.key)) counted_[v.key] = v.int_value;
    return stored_;
}

nlohmann::json BrowserSaves::operation(const Change& change) {
    const std::string& key = change.value.key;
    if (change.removed) {
        counted_.erase(key);
        return {{"op", "remove"}, {"key", key}};
    }
    if (!change.value.is_int) return {{"op", "set"}, {"key", key}, {"value", change.value.text_value}};
    const int value = change.value.int_value;
    if (keys_.counters.count(key)) {
        long long& known = counted_[key];  // a counter this tab never saw starts from nothing
        long long by = value - known;
        known = value;
        return {{"op", "add"}, {"key", key}, {"by", by}};
    }
    if (keys_.forward.count(key)) return {{"op", "raise"}, {"key", key}, {"value", value}};
    return {{"op", "set"}, {"key", key}, {"value", value}};
}

bool BrowserSaves::keep(const std::vector<Change>& changes, std::string& why) {
    // The counters' known values move only once the batch is handed over.
    auto before = counted_;
    nlohmann::json ops = nlohmann::json::array();
    for (auto& c : changes) ops.push_back(operation(c));
    if (send_(ops, why)) return true;
    counted_ = std::move(before);
    return false;
}

}  // namespace app
