#include "engine/settings_store.hpp"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/log.hpp"
#include "engine/settings_backend.hpp"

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
// Another copy of the game may hold the write lock for a moment; wait rather than fail.
constexpr int kBusyTimeoutMs = 2000;
// The files SQLite keeps beside a database; they travel with it when it is set aside.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

// Finalizes a one-off statement on every way out.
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

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

}  // namespace

SettingsStore::SettingsStore(std::string path, Log* log) : path_(std::move(path)), log_(log) {}

SettingsStore::~SettingsStore() { detach(); }

std::unique_ptr<SettingsStore> SettingsStore::open(const std::string& path, Log* log) {
    std::unique_ptr<SettingsStore> store(new SettingsStore(path, log));
    if (path == ":memory:") {
        store->fall_back_to_memory();
        return store;
    }
    const bool existed = exists_at(path);
    std::string reason;
    Outcome outcome = store->attach(path, reason);
    if (outcome == Outcome::ok) return store;

    // Busy or out of space says nothing about the file itself: only an unusable file is moved aside.
    if (outcome == Outcome::unusable && existed) {
        std::string aside;
        std::string move_error;
        if (set_aside(path, aside, move_error)) {
            store->log_error("settings: " + path + " is unusable (" + reason + "); moved it aside to " + aside +
                             " and started an empty store");
            outcome = store->attach(path, reason);
            if (outcome == Outcome::ok) return store;
        } else {
            reason += "; could not move it aside: " + move_error;
        }
    }
    store->log_error("settings: cannot use " + path + " (" + reason +
                     "); settings are kept in memory for this run and will not be saved");
    store->fall_back_to_memory();
    return store;
}

std::unique_ptr<SettingsStore> SettingsStore::open(std::unique_ptr<SettingsBackend> backend, Log* log) {
    std::unique_ptr<SettingsStore> store(new SettingsStore(backend->name(), log));
    for (auto& v : backend->load()) {
        Value value;
        value.is_int = v.is_int;
        value.int_value = v.int_value;
        value.text_value = std::move(v.text_value);
        store->mirror_.insert_or_assign(std::move(v.key), std::move(value));
    }
    store->backend_ = std::move(backend);
    return store;
}

std::string SettingsStore::default_path() {
    fs::path base;
    // A relative XDG_DATA_HOME is to be ignored, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home;
        if (const char* env = std::getenv("HOME"); env && *env) {
            home = env;
        } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
            home = pw->pw_dir;
        }
        base = fs::path(home.empty() ? "." : home) / ".local" / "share";
    }
    const fs::path dir = base / "barnguard";
    std::error_code ec;
    fs::create_directories(dir, ec);  // a failure shows up, and is reported, when the store is opened
    return (dir / "settings.db").string();
}

bool SettingsStore::has(std::string_view key) const { return mirror_.find(key) != mirror_.end(); }

int SettingsStore::get_int(std::string_view key, int fallback) const {
    auto it = mirror_.find(key);
    return it != mirror_.end() && it->second.is_int ? it->second.int_value : fallback;
}

void SettingsStore::set_int(std::string_view key, int value) {
    Value v;
    v.is_int = true;
    v.int_value = value;
    write(key, &v);
}

std::string SettingsStore::get_text(std::string_view key, std::string_view fallback) const {
    auto it = mirror_.find(key);
    return it != mirror_.end() && !it->second.is_int ? it->second.text_value : std::string(fallback);
}

void SettingsStore::set_text(std::string_view key, std::string_view value) {
    Value v;
    v.text_value = std::string(value);
    write(key, &v);
}

void SettingsStore::remove(std::string_view key) { write(key, nullptr); }

std::vector<SettingsStore::Entry> SettingsStore::entries() const {
    std::vector<Entry> out;
    out.reserve(mirror_.size());
    for (const auto& [key, v] : mirror_) out.push_back({key, v.is_int, v.int_value, v.text_value});
    return out;
}

std::string SettingsStore::path() const { return path_; }

bool SettingsStore::in_memory() const { return in_memory_; }

SettingsStore::Outcome SettingsStore::classify(int rc) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_INTERRUPT:
            return Outcome::transient;
        default:
            return Outcome::unusable;
    }
}

SettingsStore::Outcome SettingsStore::attach(const std::string& file, std::string& reason) {
    detach();
    const bool memory = file == ":memory:";
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto failed = [&](int code) {
        reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        detach();
        return classify(code);
    };
    if (rc != SQLITE_OK) return failed(rc);
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Until the file is known to be ours, leave its bytes as found: no checkpoint when it is closed.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    bool fresh = false;
    if (Outcome outcome = load(fresh, reason); outcome != Outcome::ok) {
        detach();
        return outcome;
    }
    if (!memory) {
        Statement journal;
        rc = sqlite3_prepare_v2(db_, "PRAGMA journal_mode = WAL", -1, &journal.handle, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(journal.handle);
        if (rc != SQLITE_ROW) return failed(rc);
        if (const std::string mode = column_text(journal.handle, 0); mode != "wal")
            log_info("settings: " + file + " stays in " + mode + " journal mode");
        // FULL syncs the log on every commit: a write that returned survives a crash.
        rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) return failed(rc);
    }
    if (fresh) {
        const std::string init = "BEGIN IMMEDIATE; " + std::string(kCreateTable) +
                                 "; PRAGMA application_id = " + std::to_string(kApplicationId) +
                                 "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + "; COMMIT";
        rc = sqlite3_exec(db_, init.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            reason = sqlite3_errmsg(db_);
            if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            detach();
            return classify(rc);
        }
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    rc = sqlite3_prepare_v3(db_,
                            "INSERT INTO settings (key, kind, int_value, text_value) VALUES (?1, ?2, ?3, ?4) "
                            "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, "
                            "int_value = excluded.int_value, text_value = excluded.text_value",
                            -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(db_, "DELETE FROM settings WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                                &erase_, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_prepare_v3(db_, "SELECT kind, int_value, text_value FROM settings WHERE key = ?1", -1,
                                SQLITE_PREPARE_PERSISTENT, &select_one_, nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    return Outcome::ok;
}

// Reads and checks an open file without writing to it, filling the mirror. An empty database is `fresh`.
SettingsStore::Outcome SettingsStore::load(bool& fresh, std::string& reason) {
    mirror_.clear();
    auto failed = [&](int rc) {
        reason = sqlite3_errmsg(db_);
        mirror_.clear();
        return classify(rc);
    };
    // The first read of the file: garbage bytes, a directory or an unreadable file fail here.
    Statement schema;
    int rc = sqlite3_prepare_v2(db_, "SELECT type, name, sql FROM sqlite_schema ORDER BY name", -1,
                                &schema.handle, nullptr);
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
        return Outcome::ok;
    }
    if (!foreign.empty()) {
        reason = "wrong schema: unexpected " + foreign;
        return Outcome::unusable;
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
        reason = "wrong schema: application id " + std::to_string(application_id) + ", version " +
                 std::to_string(version);
        return Outcome::unusable;
    }

    // A truncated or damaged file may still show a sound schema page; the store is small, check it all.
    Statement check;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check.handle, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(check.handle);
    if (rc != SQLITE_ROW) return failed(rc);
    if (const std::string verdict = column_text(check.handle, 0); verdict != "ok") {
        reason = "damaged: " + verdict;
        return Outcome::unusable;
    }

    Statement rows;
    rc = sqlite3_prepare_v2(db_, "SELECT key, kind, int_value, text_value FROM settings", -1, &rows.handle,
                            nullptr);
    if (rc != SQLITE_OK) return failed(rc);
    while ((rc = sqlite3_step(rows.handle)) == SQLITE_ROW) {
        Value v;
        v.is_int = sqlite3_column_int(rows.handle, 1) == kIntKind;
        if (v.is_int) {
            v.int_value = sqlite3_column_int(rows.handle, 2);
        } else {
            v.text_value = column_text(rows.handle, 3);
        }
        mirror_.emplace(column_text(rows.handle, 0), std::move(v));
    }
    if (rc != SQLITE_DONE) return failed(rc);
    return Outcome::ok;
}

bool SettingsStore::set_aside(const std::string& path, std::string& aside, std::string& error) {
    auto taken = [&](const std::string& candidate) {
        if (exists_at(candidate)) return true;
        for (const char* sidecar : kSidecars)
            if (exists_at(candidate + sidecar)) return true;
        return false;
    };
    for (int n = 1; n < 100000 && aside.empty(); ++n)
        if (std::string candidate = path + ".corrupt-" + std::to_string(n); !taken(candidate)) aside = candidate;
    if (aside.empty()) {
        error = "no free name";
        return false;
    }
    std::error_code ec;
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

void SettingsStore::detach() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(erase_);
    sqlite3_finalize(select_one_);
    upsert_ = erase_ = select_one_ = nullptr;
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SettingsStore::fall_back_to_memory() {
    mirror_.clear();
    in_memory_ = true;
    std::string reason;
    // Without even an in-memory database the mirror alone holds the values.
    if (attach(":memory:", reason) != Outcome::ok) log_error("settings: no in-memory database (" + reason + ")");
}

void SettingsStore::write(std::string_view key, const Value* value) {
    auto apply = [&] {
        if (!value) {
            if (auto it = mirror_.find(key); it != mirror_.end()) mirror_.erase(it);
        } else if (auto it = mirror_.find(key); it != mirror_.end()) {
            it->second = *value;
        } else {
            mirror_.emplace(std::string(key), *value);
        }
    };
    if (backend_) {
        SettingsBackend::Change change;
        change.value.key = std::string(key);
        change.removed = !value;
        if (value) {
            change.value.is_int = value->is_int;
            change.value.int_value = value->int_value;
            change.value.text_value = value->text_value;
        }
        // The game plays on with the value either way; the player is told it may not be there next time.
        if (std::string why; !backend_->keep({change}, why))
            log_error("settings: could not " + std::string(value ? "save " : "remove ") + quoted(key) + " in " +
                      path_ + " (" + why + ")");
        apply();
        return;
    }
    if (!db_) {
        apply();
        return;
    }
    const std::string what = std::string(value ? "save " : "remove ") + quoted(key) + " in " + path_;
    // In WAL mode SQLite goes on writing to a file that was deleted or renamed, and the value would be lost.
    int moved = 0;
    if (!in_memory_ && sqlite3_file_control(db_, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved) {
        log_error("settings: could not " + what + " (the file was removed or moved)");
        return;
    }
    sqlite3_stmt* st = value ? upsert_ : erase_;
    int rc = bind_text(st, 1, key);
    if (value && rc == SQLITE_OK) {
        rc = sqlite3_bind_int(st, 2, value->is_int ? kIntKind : 1);
        if (rc == SQLITE_OK)
            rc = value->is_int ? sqlite3_bind_int(st, 3, value->int_value) : sqlite3_bind_null(st, 3);
        if (rc == SQLITE_OK)
            rc = value->is_int ? sqlite3_bind_null(st, 4) : bind_text(st, 4, value->text_value);
    }
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (rc == SQLITE_DONE) {
        apply();
        return;
    }
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    log_error("settings: could not " + what + " (" + message + ")");
    reread(key);
}

// After a failed write the database decides what the key holds; if even reading fails, the mirror keeps
// the last committed value it knew.
void SettingsStore::reread(std::string_view key) {
    if (bind_text(select_one_, 1, key) != SQLITE_OK) return;
    const int rc = sqlite3_step(select_one_);
    if (rc == SQLITE_ROW) {
        Value v;
        v.is_int = sqlite3_column_int(select_one_, 0) == kIntKind;
        if (v.is_int) {
            v.int_value = sqlite3_column_int(select_one_, 1);
        } else {
            v.text_value = column_text(select_one_, 2);
        }
        mirror_.erase(std::string(key));
        mirror_.emplace(std::string(key), std::move(v));
    } else if (rc == SQLITE_DONE) {
        if (auto it = mirror_.find(key); it != mirror_.end()) mirror_.erase(it);
    }
    sqlite3_reset(select_one_);
    sqlite3_clear_bindings(select_one_);
}

void SettingsStore::log_error(const std::string& text) const {
    if (log_) log_->error(text);
}

void SettingsStore::log_info(const std::string& text) const {
    if (log_) log_->info(text);
}

}  // namespace engine
