#pragma once
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/settings_backend.hpp"

namespace app {

// The player's settings kept in the browser's storage (IndexedDB, through the page's script), where
// several tabs of the game may play at once on the same values. The store's changes travel as what
// they are: a cash gain as an addition to whatever is stored by then, the furthest stage as a raise
// that never lowers a higher one, everything else as written, so one tab never undoes another's.
//
// The page's script applies one batch of operations as one transaction, in the order given:
//   {"op": "set", "key": K, "value": V}   V a number (an int setting) or a string
//   {"op": "remove", "key": K}
//   {"op": "add", "key": K, "by": N}      the stored int plus N, within the int range
//   {"op": "raise", "key": K, "value": N} the larger of the stored int and N
class BrowserSaves : public engine::SettingsBackend {
public:
    // Hands a batch of operations to the storage; false (with why) when it cannot be kept.
    using Send = std::function<bool(const nlohmann::json& operations, std::string& why)>;

    // `stored` is what the storage held when the page opened: {key: number or string}; values
    // this game never writes (other numbers, lists) are left where they are, unread.
    BrowserSaves(const nlohmann::json& stored, Send send);

    // What the store starts from.
    const engine::SettingsValues& values() const { return values_; }

    Result commit(const std::vector<engine::SettingsChange>& group, engine::SettingsValues& after,
                  std::string& error) override;
    bool durable() const override { return true; }

    static nlohmann::json operation(const engine::SettingsChange& change);

private:
    engine::SettingsValues values_;  // the storage as this tab knows it: as read, plus its own changes
    Send send_;
};

}  // namespace app
