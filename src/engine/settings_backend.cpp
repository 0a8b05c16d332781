/*
 * Applies setting changes to values held in memory and reports what the touched keys hold
 * afterwards.
 */
#include "engine/settings_backend.hpp"

#include <algorithm>
#include <climits>

namespace engine {

// False when the key to remove is absent; the other kinds return true even if the value stays the
// same.
bool apply_change(const SettingsChange& change, SettingsValues& values) {
    auto it = values.find(change.key);
    switch (change.kind) {
        case SettingsChange::Kind::remove:
            if (it == values.end()) return false;
            values.erase(it);
            return true;
        case SettingsChange::Kind::set:
            if (it == values.end()) values.emplace(change.key, change.value);
            else it->second = change.value;
            return true;
        case SettingsChange::Kind::add:
        case SettingsChange::Kind::raise: {
            const bool had_int = it != values.end() && it->second.is_int;
            const long long now = had_int ? it->second.int_value : 0;
            const long long amount = change.value.int_value;
            long long next = change.kind == SettingsChange::Kind::add ? now + amount : std::max(now, amount);
            // With no number to compare against, raise takes the amount even below 0: -5 over a
            // text gives -5, not max(0, -5) = 0.
            if (change.kind == SettingsChange::Kind::raise && !had_int) next = amount;
            SettingsValue v;
            v.is_int = true;
            // Summed as long long, so 2147483647 + 1 stops at 2147483647 instead of overflowing.
            v.int_value = static_cast<int>(std::clamp<long long>(next, INT_MIN, INT_MAX));
            if (it == values.end()) values.emplace(change.key, std::move(v));
            else it->second = std::move(v);
            return true;
        }
    }
    return false;
}

SettingsBackend::Result MemorySettings::commit(const std::vector<SettingsChange>& group, SettingsValues& after,
                                               std::string&) {
    for (const auto& change : group) apply_change(change, values_);
    // Read back once the whole group is in, so a key changed twice reports its final value.
    for (const auto& change : group) {
        after.erase(change.key);
        if (auto it = values_.find(change.key); it != values_.end()) after.emplace(it->first, it->second);
    }
    return Result::done;
}

}  // namespace engine
