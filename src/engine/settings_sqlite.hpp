#pragma once
#include <memory>
#include <string>

#include "engine/settings_backend.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

// The settings in one SQLite file (WAL, every commit synced), shared safely by copies of the game
// running at once. A commit never waits for another copy's lock: it answers busy and is tried again.
class SqliteSettings : public SettingsBackend {
public:
    enum class Opened {
        ok,
        unusable,    // the file is not a database, fails the integrity check, or is another program's
        unavailable  // anything else (a full disk, no permission, a folder, a lock held): the file may be fine
    };
    // Opens (creating if missing) and reads the whole file into `values`.
    static Opened open(const std::string& path, Log* log, std::unique_ptr<SqliteSettings>& out, SettingsValues& values,
                       std::string& reason);
    // Reads a file without writing anything beside it (no shared-memory file either): what a full disk allows.
    static bool read_only(const std::string& path, Log* log, SettingsValues& values, std::string& reason);
    // Why `path` holds something that is not a settings file (a folder, another kind of file, another
    // program's database), or empty. Reads only.
    static std::string foreign(const std::string& path);
    // Moves a file and the files SQLite keeps beside it to "<path>.corrupt-<n>", never over an earlier one.
    static bool set_aside(const std::string& path, std::string& aside, std::string& error);

    ~SqliteSettings() override;
    Result commit(const std::vector<SettingsChange>& group, SettingsValues& after, std::string& error) override;
    bool durable() const override { return true; }
    void allow_wait(int milliseconds) override;

private:
    SqliteSettings(std::string path, Log* log) : path_(std::move(path)), log_(log) {}
    Opened attach(bool read_only, SettingsValues& values, std::string& reason);
    Opened load(SettingsValues& values, bool& fresh, std::string& reason);
    bool prepare();
    int step_change(const SettingsChange& change);
    int read_key(const std::string& key, SettingsValues& after);
    void detach();

    std::string path_;
    Log* log_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* set_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* add_ = nullptr;
    sqlite3_stmt* raise_ = nullptr;
    sqlite3_stmt* select_one_ = nullptr;
};

}  // namespace engine
