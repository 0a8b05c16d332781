#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A stored setting: a whole number or a text.
struct SettingsValue {
    bool is_int = false;
    int int_value = 0;
    std::string text_value;
};

using SettingsValues = std::map<std::string, SettingsValue, std::less<>>;

// One change of one key, applied to the value the file holds when it commits (not to a copy read
// earlier), so that two copies of the game on one file never undo each other's changes.
struct SettingsChange {
    enum class Kind {
        set,     // the value becomes `value`
        remove,  // the key goes
        add,     // a whole number grows by `value.int_value`, saturating to int's range (a text counts as 0)
        raise,   // a whole number becomes at least `value.int_value` (it only moves forward)
    };
    Kind kind = Kind::set;
    std::string key;
    SettingsValue value;
};

// Applies a change to a set of values; false if it changed nothing.
// Every backend must give the same answer; this is the answer.
bool apply_change(const SettingsChange& change, SettingsValues& values);

// Where the values live: a SQLite file, memory, or a browser's storage. The store talks to one
// through these operations only.
class SettingsBackend {
public:
    enum class Result {
        done,   // every change of the group landed, in one transaction
        busy,   // another copy holds the file for now: nothing landed, try again later
        failed  // nothing landed (a full disk, a removed file...): `error` says why; may work later
    };
    virtual ~SettingsBackend() = default;
    // Applies a group of changes all together or not at all. On done, `after` receives what the
    // storage now holds for each key the group touched (a key missing from it was removed).
    virtual Result commit(const std::vector<SettingsChange>& group, SettingsValues& after, std::string& error) = 0;
    // False when nothing outlives the run.
    virtual bool durable() const = 0;
    // How long a commit may wait for another copy to let go: none while frames run, a moment at exit.
    virtual void allow_wait(int /*milliseconds*/) {}
};

// Keeps the values in memory for this run only.
class MemorySettings : public SettingsBackend {
public:
    explicit MemorySettings(SettingsValues values = {}) : values_(std::move(values)) {}
    Result commit(const std::vector<SettingsChange>& group, SettingsValues& after, std::string& error) override;
    bool durable() const override { return false; }

private:
    SettingsValues values_;
};

}  // namespace engine
