#pragma once
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/settings_backend.hpp"

namespace engine {

class Log;

// The player's settings and progress (volumes, cash, the stage reached), kept in one SQLite file so
// that a crash or a killed process never loses a value whose write had returned. Reads come from a
// mirror held in memory. Writes are applied to the mirror at once and committed in the order made;
// a commit that cannot land now (another copy of the game holds the file, the disk is full) is kept
// and tried again at the next frame, so that no write ever stalls a frame or is dropped. Nothing
// here throws.
class SettingsStore {
public:
    // Opens (creating if needed) the store file; ":memory:" gives an in-memory store. Only a file
    // that is not a database or fails the integrity check is moved aside (as "<path>.corrupt-<n>") and
    // replaced; any other failure leaves the file untouched, and the game runs on what could be read
    // from it, in memory, with save_problem() saying so.
    static std::unique_ptr<SettingsStore> open(const std::string& path, Log* log);
    // $XDG_DATA_HOME/barnguard/settings.db, else ~/.local/share/barnguard/settings.db; creates the folder.
    static std::string default_path();
    // Why a path the player named must not become a store (a folder, a file that is no settings
    // database), or empty. Reads only.
    static std::string refusal(const std::string& path);

    // A store over any backend, starting from the values it holds.
    SettingsStore(std::unique_ptr<SettingsBackend> backend, SettingsValues values, std::string path, Log* log);

    bool has(std::string_view key) const;
    bool holds_int(std::string_view key) const;
    int get_int(std::string_view key, int fallback = 0) const;                         // a text value reads as fallback
    std::string get_text(std::string_view key, std::string_view fallback = "") const;  // an int value reads as fallback
    void set_int(std::string_view key, int value);
    void set_text(std::string_view key, std::string_view value);
    void remove(std::string_view key);
    // Adds to what the file holds when the write lands (saturating), not to this run's copy.
    void add_int(std::string_view key, int amount);
    // Makes the stored number at least `value`: what another copy of the game reached is never undone.
    void raise_int(std::string_view key, int value);

    // Writes made while a Batch lives land together in one transaction, or not at all.
    class Batch {
    public:
        explicit Batch(SettingsStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SettingsStore& store_;
    };

    // Tries the kept writes again, oldest first; the world calls it once a frame.
    void flush();
    size_t pending() const { return pending_.size(); }
    // Empty while progress is being saved; else why it cannot be, right now.
    const std::string& save_problem() const { return problem_; }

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
    void change(SettingsChange c);
    void report(const std::string& problem);

    std::unique_ptr<SettingsBackend> backend_;
    SettingsValues mirror_;
    std::deque<std::vector<SettingsChange>> pending_;
    std::vector<SettingsChange> batch_;
    int batch_depth_ = 0;
    std::string path_;
    Log* log_;
    std::string problem_;
    bool fallback_ = false;  // the file could not be used at start-up: nothing is saved this run
};

}  // namespace engine
