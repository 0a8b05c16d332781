#include "engine/settings_sqlite.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/log.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// "BARN" in the file header, so that another program's database is never taken for a store.
constexpr int kApplicationId = 0x4241524E;
constexpr int kSchemaVersion = 1;
// An existing file must declare exactly this table: anything else is a foreign schema.
constexpr std::string_view kCreateTable =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, int_value INTEGER, "
    "text_value TEXT, CHECK ((kind = 0 AND int_value IS NOT NULL AND text_value IS NULL) OR "
    "(kind = 1 AND int_value IS NULL AND text_value IS NOT NULL))) STRICT, WITHOUT ROWID";
constexpr int kIntKind = 0;
// At start-up another copy may be creating the file: wait a moment for it (no frame is running yet).
constexpr int kOpenWaitMs = 2000;
// The files SQLite keeps beside a database; they travel with it when it is set aside.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

// A stored number beyond the game's range reads as the nearest end of it, never as its low bits.
constexpr const char* kClampedInt = "max(min(int_value, 2147483647), -2147483648)";

struct Statement {
    sqlite3_stmt* handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

std::string column_text(sqlite3_stmt* st, int column) {
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, column))) : std::string();
}

// An empty string_view may carry a null pointer, which SQLite would bind as NULL.
int bind_text(sqlite3_stmt* st, int index, std::string_view text) {
    return sqlite3_bind_text(st, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
}

bool exists_at(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// Only these say something about the file itself; every other failure is about the machine.
bool file_is_bad(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

SettingsValue read_value(sqlite3_stmt* st, int kind_column, Log* log, const std::string& key) {
    SettingsValue v;
    v.is_int = sqlite3_column_int(st, kind_column) == kIntKind;
    if (!v.is_int) {
        v.text_value = column_text(st, kind_column + 2);
        return v;
    }
    const sqlite3_int64 stored = sqlite3_column_int64(st, kind_column + 1);
    v.int_value = static_cast<int>(std::clamp<sqlite3_int64>(stored, INT_MIN, INT_MAX));
    if (log && stored != v.int_value)
        log->error("settings: \"" + key + "\" holds " + std::to_string(stored) +
                   ", beyond the game's range; it reads as " + std::to_string(v.int_value));
    return v;
}

}  // namespace

SqliteSettings::~SqliteSettings() { detach(); }

SqliteSettings::Opened SqliteSettings::open(const std::string& path, Log* log, std::unique_ptr<SqliteSettings>& out,
                                            SettingsValues& values, std::string& reason) {
    std::unique_ptr<SqliteSettings> backend(new SqliteSettings(path, log));
    const Opened opened = backend->attach(false, values, reason);
    if (opened == Opened::ok) out = std::move(backend);
    return opened;
}

bool SqliteSettings::read_only(const std::string& path, Log* log, SettingsValues& values, std::string& reason) {
    SqliteSettings reader(path, log);
    if (reader.attach(true, values, reason) == Opened::ok) return true;
    // Last, the file alone as it lies on disk, without locks: what a cleanly closed game left there.
    SqliteSettings still("file:" + path + "?immutable=1", log);
    return still.attach(true, values, reason) == Opened::ok;
}

std::string SqliteSettings::foreign(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) return {};
    if (fs::is_directory(st)) return path + " is a folder";
    if (!fs::is_regular_file(st)) return path + " is not a regular file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};  // unreadable: opening reports it, and leaves the file alone
    char header[16] = {};
    in.read(header, sizeof header);
    const auto got = static_cast<size_t>(in.gcount());
    if (got == 0) return {};  // an empty file becomes a new store
    if (got < sizeof header || std::string_view(header, sizeof header) != kSqliteHeader)
        return path + " is not a settings file (no SQLite database)";
    // A database of another program: its id says so before any page is read.
    sqlite3* db = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st_id = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &st_id, nullptr) == SQLITE_OK &&
            sqlite3_step(st_id) == SQLITE_ROW) {
            const int id = sqlite3_column_int(st_id, 0);
            sqlite3_finalize(st_id);
            st_id = nullptr;
            int tables = 0;
            if (sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema", -1, &st_id, nullptr) == SQLITE_OK &&
                sqlite3_step(st_id) == SQLITE_ROW)
                tables = sqlite3_column_int(st_id, 0);
            if (id != kApplicationId && tables > 0)
                verdict = path + " is another program's database, not a settings file";
        }
        sqlite3_finalize(st_id);
    }
    sqlite3_close_v2(db);
    return verdict;
}

void SqliteSettings::allow_wait(int milliseconds) {
    if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

SqliteSettings::Opened SqliteSettings::attach(bool read_only, SettingsValues& values, std::string& reason) {
    detach();
    // Reading only, the file is still opened for writing (never created): SQLite's read-only mode
    // wants the shared-memory file that a full disk cannot hold. Nothing below writes.
    const bool immutable = path_.starts_with("file:");
    const int flags = immutable   ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                      : read_only ? SQLITE_OPEN_READWRITE
                                  : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
    auto failed = [&](int code) {
        reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        detach();
        return file_is_bad(code) ? Opened::unusable : Opened::unavailable;
    };
    if (rc != SQLITE_OK) return failed(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kOpenWaitMs);
    // Until the file is known to be ours, leave its bytes as found: no checkpoint when it is closed.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Reading only, the log's index lives in this process's memory: no shared-memory file to create.
    if (read_only && !immutable &&
        (rc = sqlite3_exec(db_, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return failed(rc);

    bool fresh = false;
    if (Opened opened = load(values, fresh, reason); opened != Opened::ok) {
        detach();
        return opened;
    }
    if (read_only) {
        detach();
        return Opened::ok;
    }
    {
        Statement journal;  // finished before the next statement, which must not run inside its read
        rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &journal.handle, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(journal.handle);
        if (rc != SQLITE_ROW) return failed(rc);
        if (const std::string mode = column_text(journal.handle, 0); mode != "wal" && log_)
            log_->info("settings: " + path_ + " stays in " + mode + " journal mode");
    }
    // FULL syncs the log on every commit: a write that returned survives a crash.
    if ((rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return failed(rc);
    if (fresh) {
        const std::string init = "BEGIN IMMEDIATE; " + std::string(kCreateTable) +
                                 "; PRAGMA application_id = " + std::to_string(kApplicationId) +
                                 "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT";
        rc = sqlite3_exec(db_, init.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            return failed(rc);
        }
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if (!prepare()) {
        reason = std::string("cannot prepare the statements: ") + sqlite3_errmsg(db_);
        detach();
        return Opened::unavailable;
    }
    // From now on the game runs frames: a held lock is answered at once, never waited for.
    sqlite3_busy_timeout(db_, 0);
    return Opened::ok;
}

bool SqliteSettings::prepare() {
    auto make = [&](const std::string& sql, sqlite3_stmt*& st) {
        return sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) == SQLITE_OK;
    };
    const std::string insert = "INSERT INTO settings (key, kind, int_value, text_value) VALUES (?1, ";
    return make(insert +
                    "?2, ?3, ?4) ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, "
                    "int_value = excluded.int_value, text_value = excluded.text_value",
                set_) &&
           make("DELETE FROM settings WHERE key = ?1", erase_) &&
           // A text in place of a number counts as 0, as the game reads it.
           make(insert +
                    "0, ?2, NULL) ON CONFLICT (key) DO UPDATE SET kind = 0, text_value = NULL, int_value = "
                    "max(min(CASE WHEN kind = 0 THEN " +
                    kClampedInt +
                    " ELSE 0 END + ?2, 2147483647), "
                    "-2147483648)",
                add_) &&
           make(insert +
                    "0, ?2, NULL) ON CONFLICT (key) DO UPDATE SET kind = 0, text_value = NULL, int_value = "
                    "CASE WHEN kind = 0 THEN max(" +
                    kClampedInt + ", ?2) ELSE ?2 END",
                raise_) &&
           make("SELECT kind, int_value, text_value FROM settings WHERE key = ?1", select_one_);
}

// Reads and checks an open file without writing to it. An empty database is `fresh`.
SqliteSettings::Opened SqliteSettings::load(SettingsValues& values, bool& fresh, std::string& reason) {
    values.clear();
    auto failed = [&](int rc) {
        reason = sqlite3_errmsg(db_);
        values.clear();
        return file_is_bad(rc) ? Opened::unusable : Opened::unavailable;
    };
    Statement schema;
    int rc =
        sqlite3_prepare_v2(db_, "SELECT type, name, sql FROM sqlite_schema ORDER BY name", -1, &schema.handle, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    int objects = 0;
    std::string foreign;
    while ((rc = sqlite3_step(schema.handle)) == SQLITE_ROW) {
        ++objects;
        const std::string name = column_text(schema.handle, 1);
        const std::string type = column_text(schema.handle, 0);
        if (type != "table" || name != "settings" || column_text(schema.handle, 2) != kCreateTable)
            foreign += (foreign.empty() ? "" : ", ") + type + " " + name;
    }
    if (rc != SQLITE_DONE) return failed(rc);
    if (objects == 0) {
        fresh = true;
        return Opened::ok;
    }
    if (!foreign.empty()) {
        reason = "wrong schema: unexpected " + foreign;
        return Opened::unusable;
    }
    auto pragma_int = [&](const char* sql, int& out) {
        Statement st;
        int code = sqlite3_prepare_v2(db_, sql, -1, &st.handle, nullptr);
        if (code == SQLITE_OK) code = sqlite3_step(st.handle);
        if (code != SQLITE_ROW) return code;
        out = sqlite3_column_int(st.handle, 0);
        return SQLITE_OK;
    };
    int application_id = 0;
    int version = 0;
    if ((rc = pragma_int("PRAGMA application_id", application_id)) != SQLITE_OK) return failed(rc);
    if ((rc = pragma_int("PRAGMA user_version", version)) != SQLITE_OK) return failed(rc);
    if (application_id != kApplicationId || version != kSchemaVersion) {
        reason =
            "wrong schema: application id " + std::to_string(application_id) + ", version " + std::to_string(version);
        return Opened::unusable;
    }
    // A truncated or damaged file may still show a sound schema page; the store is small, check it all.
    Statement check;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check.handle, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check.handle);
    if (rc != SQLITE_ROW) return failed(rc);
    if (const std::string verdict = column_text(check.handle, 0); verdict != "ok") {
        reason = "damaged: " + verdict;
        return Opened::unusable;
    }
    Statement rows;
    rc = sqlite3_prepare_v2(db_, "SELECT key, kind, int_value, text_value FROM settings", -1, &rows.handle, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    while ((rc = sqlite3_step(rows.handle)) == SQLITE_ROW) {
        std::string key = column_text(rows.handle, 0);
        SettingsValue v = read_value(rows.handle, 1, log_, key);
        values.emplace(std::move(key), std::move(v));
    }
    if (rc != SQLITE_DONE) return failed(rc);
    return Opened::ok;
}

int SqliteSettings::step_change(const SettingsChange& c) {
    sqlite3_stmt* st = nullptr;
    switch (c.kind) {
        case SettingsChange::Kind::set: st = set_; break;
        case SettingsChange::Kind::remove: st = erase_; break;
        case SettingsChange::Kind::add: st = add_; break;
        case SettingsChange::Kind::raise: st = raise_; break;
    }
    int rc = bind_text(st, 1, c.key);
    if (rc == SQLITE_OK && c.kind == SettingsChange::Kind::set) {
        rc = sqlite3_bind_int(st, 2, c.value.is_int ? kIntKind : 1);
        if (rc == SQLITE_OK)
            rc = c.value.is_int ? sqlite3_bind_int(st, 3, c.value.int_value) : sqlite3_bind_null(st, 3);
        if (rc == SQLITE_OK) rc = c.value.is_int ? sqlite3_bind_null(st, 4) : bind_text(st, 4, c.value.text_value);
    } else if (rc == SQLITE_OK && c.kind != SettingsChange::Kind::remove) {
        rc = sqlite3_bind_int(st, 2, c.value.int_value);
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int SqliteSettings::read_key(const std::string& key, SettingsValues& after) {
    int rc = bind_text(select_one_, 1, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(select_one_);
    after.erase(key);
    if (rc == SQLITE_ROW) after.emplace(key, read_value(select_one_, 0, log_, key));
    sqlite3_reset(select_one_);
    sqlite3_clear_bindings(select_one_);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

SettingsBackend::Result SqliteSettings::commit(const std::vector<SettingsChange>& group, SettingsValues& after,
                                               std::string& error) {
    if (!db_) {
        error = "the file is closed";
        return Result::failed;
    }
    // In WAL mode SQLite goes on writing to a file that was deleted or renamed, and the values would be lost.
    int moved = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
        error = "the file was removed or moved";
        return Result::failed;
    }
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (size_t i = 0; rc == SQLITE_OK && i < group.size(); ++i) rc = step_change(group[i]);
    SettingsValues landed;
    for (size_t i = 0; rc == SQLITE_OK && i < group.size(); ++i) rc = read_key(group[i].key, landed);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        for (const auto& c : group) after.erase(c.key);
        after.merge(landed);
        return Result::done;
    }
    error = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? Result::busy : Result::failed;
}

bool SqliteSettings::set_aside(const std::string& path, std::string& aside, std::string& error) {
    auto taken = [&](const std::string& candidate) {
        if (exists_at(candidate)) return true;
        for (const char* sidecar : kSidecars)
            if (exists_at(candidate + sidecar)) return true;
        return false;
    };
    std::error_code ec;
    // Only a file of bytes is ever moved: a folder or a device stays where it is.
    if (!fs::is_regular_file(fs::symlink_status(path, ec))) {
        error = "it is not a regular file";
        return false;
    }
    for (int n = 1; n < 100000 && aside.empty(); ++n)
        if (std::string candidate = path + ".corrupt-" + std::to_string(n); !taken(candidate)) aside = candidate;
    if (aside.empty()) {
        error = "no free name";
        return false;
    }
    fs::rename(path, aside, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    // A log left beside the old file would otherwise be replayed into the fresh store.
    for (const char* sidecar : kSidecars) {
        if (!exists_at(path + sidecar)) continue;
        fs::rename(path + sidecar, aside + sidecar, ec);
        if (ec) {
            error = path + sidecar + ": " + ec.message();
            return false;
        }
    }
    return true;
}

void SqliteSettings::detach() {
    for (sqlite3_stmt** st : {&set_, &erase_, &add_, &raise_, &select_one_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

}  // namespace engine
