#pragma once
#include <string>
#include <vector>

namespace engine {

// Where a settings store keeps its values when they live somewhere other than its SQLite file
// (the browser's own storage). The store still answers every read from its memory; the backend
// hands over what was kept at start-up and keeps every change.
class SettingsBackend {
public:
    struct Value {
        std::string key;
        bool is_int = false;
        int int_value = 0;
        std::string text_value;
    };
    // One change: a new value for a key, or the key removed.
    struct Change {
        Value value;
        bool removed = false;
    };

    virtual ~SettingsBackend() = default;
    // Every value kept so far.
    virtual std::vector<Value> load() = 0;
    // Keeps the changes, all of them or none; false (with why) when they cannot be kept.
    virtual bool keep(const std::vector<Change>& changes, std::string& why) = 0;
    // Where the values are kept, for messages.
    virtual std::string name() const = 0;
};

}  // namespace engine
