#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;
class SettingsBackend;

// The player's settings (volumes, key bindings, best scores), kept in one SQLite file so that a crash or a
// killed process never loses a value whose write had returned. Reads come from a mirror held in memory;
// every write goes to the database first, then to the mirror. Nothing here throws: a broken file is moved
// aside and replaced, a failed write is logged, and the game plays on.
class SettingsStore {
public:
    // Opens (creating if needed) the store file; ":memory:" gives an in-memory store. A file that cannot
    // be used is reported through `log` (which may be null), moved aside as "<path>.corrupt-<n>" and
    // replaced by an empty store; if even that fails, the store keeps its values in memory for this run.
    static std::unique_ptr<SettingsStore> open(const std::string& path, Log* log);
    // A store whose values are kept by `backend` instead of a file (the browser's storage).
    static std::unique_ptr<SettingsStore> open(std::unique_ptr<SettingsBackend> backend, Log* log);
    // $XDG_DATA_HOME/barnguard/settings.db, else ~/.local/share/barnguard/settings.db; creates the folder.
    static std::string default_path();

    bool has(std::string_view key) const;
    int get_int(std::string_view key, int fallback = 0) const;  // a text value reads as fallback
    void set_int(std::string_view key, int value);
    std::string get_text(std::string_view key, std::string_view fallback = "") const;  // an int value reads as fallback
    void set_text(std::string_view key, std::string_view value);
    void remove(std::string_view key);

    struct Entry {
        std::string key;
        bool is_int;
        int int_value;
        std::string text_value;
    };
    std::vector<Entry> entries() const;  // every key, sorted by key

    std::string path() const;  // the path asked for, also when the store fell back to memory
    bool in_memory() const;

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;
    ~SettingsStore();

private:
    struct Value {
        bool is_int = false;
        int int_value = 0;
        std::string text_value;
    };
    enum class Outcome { ok, unusable, transient };

    SettingsStore(std::string path, Log* log);
    static Outcome classify(int sqlite_code);
    static bool set_aside(const std::string& path, std::string& aside, std::string& error);
    Outcome attach(const std::string& file, std::string& reason);
    Outcome load(bool& fresh, std::string& reason);
    void detach();
    void fall_back_to_memory();
    void write(std::string_view key, const Value* value);
    void reread(std::string_view key);
    void log_error(const std::string& text) const;
    void log_info(const std::string& text) const;

    std::string path_;
    Log* log_;
    bool in_memory_ = false;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* select_one_ = nullptr;
    std::map<std::string, Value, std::less<>> mirror_;
    std::unique_ptr<SettingsBackend> backend_;
};

}  // namespace engine
