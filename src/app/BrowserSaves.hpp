#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/settings_backend.hpp"

namespace app {

// The player's settings kept in the browser's storage (IndexedDB, through the page's script), where
// several tabs of the game may play at once on the same values. Each tab holds its own copy, so a
// value written as a whole would undo what another tab earned: a counter (the cash) is kept as the
// change this tab made to it, added to whatever is stored by then, and a value that only moves
// forward (the furthest stage) never replaces a higher one. Every other value is kept as written.
//
// The page's script applies one batch of operations as one transaction, in the order given:
//   {"op": "set", "key": K, "value": V}   V a number (an int setting) or a string
//   {"op": "remove", "key": K}
//   {"op": "add", "key": K, "by": N}      the stored int plus N, within the int range
//   {"op": "raise", "key": K, "value": N} the larger of the stored int and N
class BrowserSaves : public engine::SettingsBackend {
public:
    struct Keys {
        std::set<std::string> counters;  // kept as additions
        std::set<std::string> forward;   // only ever raised
    };
    // Hands a batch of operations to the storage; false (with why) when it cannot be kept.
    using Send = std::function<bool(const nlohmann::json& operations, std::string& why)>;

    // `stored` is what the storage held when the page opened: {key: number or string}.
    BrowserSaves(const nlohmann::json& stored, Keys keys, Send send, std::string name = "the browser's storage");

    std::vector<Value> load() override;
    bool keep(const std::vector<Change>& changes, std::string& why) override;
    std::string name() const override { return name_; }

    // The game's own keys: the cash is a counter, the furthest stage only moves forward.
    static Keys game_keys();

private:
    nlohmann::json operation(const Change& change);

    std::vector<Value> stored_;
    Keys keys_;
    Send send_;
    std::string name_;
    std::map<std::string, long long> counted_;  // a counter's value as this tab last knew it
};

}  // namespace app
