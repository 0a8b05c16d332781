/*
 * Answers settings reads from a mirror in memory and sends writes to a backend as ordered groups
 * of changes. A setter builds one change, applies it to the mirror, then adds it to the open batch
 * or queues it as its own group and flushes. Flushing commits groups from the front of the queue
 * until one cannot land. After a successful commit the mirror takes the values the backend
 * returned, with the waiting changes applied again on top. Opening picks the backend, falling back
 * to memory when the file cannot be used.
 */
#include "engine/settings_store.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "engine/log.hpp"
#include "engine/settings_sqlite.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// At exit the last kept writes may wait a moment for another copy of the game to let go of the file.
constexpr int kExitWaitMs = 1000;

std::string in_quotes(std::string_view key) { return "\"" + std::string(key) + "\""; }

}  // namespace

SettingsStore::SettingsStore(std::unique_ptr<SettingsBackend> backend, SettingsValues values, std::string path,
                             Log* log)
    : backend_(std::move(backend)), mirror_(std::move(values)), path_(std::move(path)), log_(log) {}

SettingsStore::~SettingsStore() {
    // With nothing waiting the store closes without asking the backend to wait. Otherwise waiting
    // is allowed before the last flush, because a busy answer here has no later frame to be tried
    // again in.
    if (pending_.empty()) return;
    backend_->allow_wait(kExitWaitMs);
    flush();
    if (!pending_.empty() && log_)
        log_->error("settings: " + std::to_string(pending_.size()) + " changes could not be saved in " + path_);
}

std::unique_ptr<SettingsStore> SettingsStore::open(const std::string& path, Log* log) {
    if (path == ":memory:")
        return std::make_unique<SettingsStore>(std::make_unique<MemorySettings>(), SettingsValues{}, path, log);
    std::unique_ptr<SqliteSettings> file;
    SettingsValues values;
    std::string reason;
    SqliteSettings::Opened opened = SqliteSettings::open(path, log, file, values, reason);
    // Only a successful move leads to a second open. That one can fail as well, so its result
    // replaces `opened` and is judged below like the first.
    if (opened == SqliteSettings::Opened::unusable) {
        std::string aside;
        std::string move_error;
        if (SqliteSettings::set_aside(path, aside, move_error)) {
            if (log)
                log->error("settings: " + path + " is unusable (" + reason + "); moved it aside to " + aside +
                           " and started an empty store");
            opened = SqliteSettings::open(path, log, file, values, reason);
        } else {
            reason += "; could not move it aside: " + move_error;
        }
    }
    if (opened == SqliteSettings::Opened::ok)
        return std::make_unique<SettingsStore>(std::move(file), std::move(values), path, log);

    // A full disk or a missing permission says nothing about the file: it stays as it is, and the
    // game plays on what can be read from it without writing beside it.
    SettingsValues read;
    std::string read_reason;
    // An unusable file that could not be moved skips the read, so that run starts from empty
    // settings.
    const bool got =
        opened == SqliteSettings::Opened::unavailable && SqliteSettings::read_only(path, nullptr, read, read_reason);
    // The backend and the mirror start from the same values, so that later commits to memory build
    // on what reads already show.
    auto store = std::make_unique<SettingsStore>(std::make_unique<MemorySettings>(read), read, path, log);
    // Keeps flush() from clearing the problem: commits to memory can succeed while the file still
    // gets nothing.
    store->fallback_ = true;
    store->report("settings: cannot save in " + path + " (" + reason + "); the file is left as it is and " +
                  (got ? "its values are used" : "the game starts from empty settings (" + read_reason + ")") +
                  " for this run, kept in memory");
    return store;
}

std::string SettingsStore::refusal(const std::string& path) {
    if (path == ":memory:") return {};
    return SqliteSettings::foreign(path);
}

std::string SettingsStore::default_path() {
    fs::path base;
    // A relative XDG_DATA_HOME is to be ignored, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home;
        // With HOME unset or empty, the home comes from the user's password database entry; with
        // neither, the path starts at the current folder.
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

bool SettingsStore::holds_int(std::string_view key) const {
    auto it = mirror_.find(key);
    return it != mirror_.end() && it->second.is_int;
}

int SettingsStore::get_int(std::string_view key, int fallback) const {
    auto it = mirror_.find(key);
    return it != mirror_.end() && it->second.is_int ? it->second.int_value : fallback;
}

std::string SettingsStore::get_text(std::string_view key, std::string_view fallback) const {
    auto it = mirror_.find(key);
    return it != mirror_.end() && !it->second.is_int ? it->second.text_value : std::string(fallback);
}

void SettingsStore::set_int(std::string_view key, int value) {
    change({SettingsChange::Kind::set, std::string(key), {true, value, {}}});
}

void SettingsStore::set_text(std::string_view key, std::string_view value) {
    change({SettingsChange::Kind::set, std::string(key), {false, 0, std::string(value)}});
}

void SettingsStore::remove(std::string_view key) { change({SettingsChange::Kind::remove, std::string(key), {}}); }

void SettingsStore::add_int(std::string_view key, int amount) {
    change({SettingsChange::Kind::add, std::string(key), {true, amount, {}}});
}

void SettingsStore::raise_int(std::string_view key, int value) {
    change({SettingsChange::Kind::raise, std::string(key), {true, value, {}}});
}

SettingsStore::Batch::Batch(SettingsStore& store) : store_(store) { ++store_.batch_depth_; }

SettingsStore::Batch::~Batch() {
    // Batches may nest, and only the end of the outermost one queues the changes, as a single
    // group. An empty batch queues nothing. The store must outlive the batch, which holds a
    // reference to it.
    if (--store_.batch_depth_ > 0 || store_.batch_.empty()) return;
    store_.pending_.push_back(std::move(store_.batch_));
    store_.batch_.clear();
    store_.flush();
}

void SettingsStore::change(SettingsChange c) {
    apply_change(c, mirror_);
    if (batch_depth_ > 0) {
        batch_.push_back(std::move(c));
        return;
    }
    pending_.push_back({std::move(c)});
    flush();
}

void SettingsStore::flush() {
    while (!pending_.empty()) {
        SettingsValues after;
        std::string error;
        // The group stays at the front until it has landed. A busy or failed answer returns with
        // it still in place, so later groups never overtake it.
        const SettingsBackend::Result result = backend_->commit(pending_.front(), after, error);
        if (result == SettingsBackend::Result::busy) return;  // another copy is writing: the next frame
        if (result == SettingsBackend::Result::failed) {
            std::string keys;
            for (const auto& c : pending_.front()) keys += (keys.empty() ? "" : ", ") + in_quotes(c.key);
            report("settings: could not save " + keys + " in " + path_ + " (" + error +
                   "); the change is kept and tried again");
            return;
        }
        // The file's word on the keys written (another copy may have changed them too), then the
        // writes still to land on top of it.
        std::set<std::string, std::less<>> touched;
        // The keys are collected before the pop destroys the group, and a key changed several
        // times in it is kept once.
        for (const auto& c : pending_.front()) touched.insert(c.key);
        pending_.pop_front();
        for (const auto& key : touched) {
            mirror_.erase(key);
            if (auto it = after.find(key); it != after.end()) mirror_.emplace(key, it->second);
        }
        // Two adds of 5 and 3 waiting on a value of 10 make the mirror show 18. If the first lands
        // on a file that now holds 20, it returns 25, and applying the second again gives 28. Keys
        // outside the landed group still include their waiting changes, so applying an add to them
        // again would count it twice.
        for (const auto& group : pending_)
            for (const auto& c : group)
                if (touched.count(c.key)) apply_change(c, mirror_);
        for (const auto& c : batch_)
            if (touched.count(c.key)) apply_change(c, mirror_);
    }
    // Reached only with the queue empty, so the problem stays set while any group still waits.
    if (!problem_.empty() && !fallback_) {
        problem_.clear();
        if (log_) log_->info("settings: saving in " + path_ + " again");
    }
}

void SettingsStore::report(const std::string& problem) {
    if (problem == problem_) return;  // said once, not at every frame it is retried
    problem_ = problem;
    if (log_) log_->error(problem);
}

std::vector<SettingsStore::Entry> SettingsStore::entries() const {
    std::vector<Entry> out;
    out.reserve(mirror_.size());
    for (const auto& [key, v] : mirror_) out.push_back({key, v.is_int, v.int_value, v.text_value});
    return out;
}

std::string SettingsStore::path() const { return path_; }

bool SettingsStore::in_memory() const { return !backend_->durable(); }

}  // namespace engine
