/*
 * Keeps a copy of the saved settings in memory and turns each group of changes into one JSON batch
 * for the send function. The constructor fills the copy from the stored JSON, and commit updates
 * it only once the batch was accepted. The resulting values then go back to the caller through
 * `after`.
 */
#include "app/BrowserSaves.hpp"

#include <climits>

namespace app {

BrowserSaves::BrowserSaves(const nlohmann::json& stored, Send send) : send_(std::move(send)) {
    if (!stored.is_object()) return;
    for (auto& [key, v] : stored.items()) {
        engine::SettingsValue value;
        // The range is tested as long long before the value is read as int, so 3000000000 is
        // skipped and not cut down to a wrong number.
        if (v.is_number_integer() && v.get<long long>() >= INT_MIN && v.get<long long>() <= INT_MAX) {
            value.is_int = true;
            value.int_value = v.get<int>();
        } else if (v.is_string()) {
            value.text_value = v.get<std::string>();
        } else {
            continue;
        }
        values_.insert_or_assign(key, std::move(value));
    }
}

nlohmann::json BrowserSaves::operation(const engine::SettingsChange& change) {
    using Kind = engine::SettingsChange::Kind;
    const std::string& key = change.key;
    const engine::SettingsValue& v = change.value;
    switch (change.kind) {
        case Kind::remove: return {{"op", "remove"}, {"key", key}};
        case Kind::add: return {{"op", "add"}, {"key", key}, {"by", v.int_value}};
        case Kind::raise: return {{"op", "raise"}, {"key", key}, {"value", v.int_value}};
        case Kind::set: break;
    }
    // The JSON type carries is_int: 5 goes out as a number and "5" as a string, which is how the
    // constructor tells them apart.
    if (v.is_int) return {{"op", "set"}, {"key", key}, {"value", v.int_value}};
    return {{"op", "set"}, {"key", key}, {"value", v.text_value}};
}

engine::SettingsBackend::Result BrowserSaves::commit(const std::vector<engine::SettingsChange>& group,
                                                     engine::SettingsValues& after, std::string& error) {
    nlohmann::json ops = nlohmann::json::array();
    for (auto& change : group) ops.push_back(operation(change));
    // On failure neither the copy nor `after` has been touched.
    if (!send_(ops, error)) return Result::failed;
    // Another tab's changes reach this one when it opens again; until then it counts on its own.
    for (auto& change : group) {
        engine::apply_change(change, values_);
        // The value comes from the copy, since an add or raise carries only its operand.
        if (auto it = values_.find(change.key); it != values_.end()) after.insert_or_assign(change.key, it->second);
        else after.erase(change.key);
    }
    return Result::done;
}

}  // namespace app
