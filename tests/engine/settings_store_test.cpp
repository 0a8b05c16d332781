/*
 * Exercises the settings store against real SQLite files in a fresh temporary folder for each
 * test: plain round trips first, then damaged files, machine faults, killed processes and two
 * processes sharing one file. Most tests close a store and open the path again, because only a
 * second open shows what reached the disk rather than what the first store held in memory. Two
 * outcomes are kept apart throughout: a file whose content is bad is renamed and replaced, while a
 * good file that the machine cannot serve stays untouched and the store goes on in memory.
 * Captured error lines are counted as well, so a problem that is reported twice fails a test just
 * as a silent one does.
 */
#include "engine/settings_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "engine/log.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so a caller that must tell
// the two apart checks for existence first.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The stream is a temporary: it cuts any earlier content, and it is flushed and closed by the end
// of the statement, so the bytes are in place for the next line of a test.
void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a path holds: a file's bytes, or a folder's file names and bytes.
std::string snapshot(const fs::path& path) {
    if (!fs::is_directory(path)) return read_bytes(path);
    // Directory iteration has no fixed order, so the names go through a sorted set to make two
    // snapshots of the same folder compare equal.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.insert(e.path().filename().string());
    std::string out;
    for (const auto& name : names) out += name + "=" + read_bytes(path / name) + ";";
    return out;
}

// Only error lines count, so lower levels can be logged without upsetting the tests that expect
// exactly one line or none.
std::vector<std::string> errors(const Log& log) {
    std::vector<std::string> out;
    for (const auto& line : log.captured())
        if (line.level == Log::Level::error) out.push_back(line.text);
    return out;
}

// Runs SQL on a database of some other program, made without the store.
void raw_sql(const fs::path& path, const char* sql, bool keep_log = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Closing the last connection normally copies the write-ahead log into the database and
    // deletes it. Turning that off leaves the "-wal" file behind, as a crash would.
    if (keep_log) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "settings_store_XXXXXX";
        // mkdtemp writes the chosen name over the X's in place, so pattern holds the real folder
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        log_.capture(true);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string file(const std::string& name = "settings.db") const { return (dir_ / name).string(); }
    // The store gets the address of the fixture's log. Stores are locals of the test bodies, so
    // they end before log_ does.
    std::unique_ptr<SettingsStore> open(const std::string& path) { return SettingsStore::open(path, &log_); }

    fs::path dir_;
    Log log_;
};

TEST_F(SettingsStoreTest, ValuesSurviveCloseAndReopen) {
    const std::string path = file();
    {
        auto store = open(path);
        ASSERT_FALSE(store->in_memory());
        EXPECT_EQ(store->path(), path);
        store->set_int("audio/music", 70);
        store->set_int("audio/music", 40);  // the later write wins
        store->set_int("best/wave", -3);
        store->set_text("controls/fire", "space");
        store->set_text("gone", "soon");
        store->remove("gone");
        // Removing a key that was never set must pass silently, which the empty error list at the
        // end confirms.
        store->remove("never-there");
    }
    auto store = open(path);
    EXPECT_EQ(store->get_int("audio/music"), 40);
    EXPECT_EQ(store->get_int("best/wave"), -3);
    EXPECT_EQ(store->get_text("controls/fire"), "space");
    EXPECT_FALSE(store->has("gone"));
    // Entries come back sorted by key, not in the order written. Three are left of the four keys
    // set, because "gone" was removed.
    const auto entries = store->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, "audio/music");
    EXPECT_EQ(entries[1].key, "best/wave");
    EXPECT_EQ(entries[2].key, "controls/fire");
    EXPECT_TRUE(errors(log_).empty());
}

TEST_F(SettingsStoreTest, IntAndTextAreKeptApart) {
    const std::string path = file();
    {
        auto store = open(path);
        store->set_int("lives", 3);
        store->set_text("name", "42");
        // A key has one type at a time: the later text replaces the integer, so after reopening
        // get_int gives its fallback instead of the old 1.
        store->set_int("switched", 1);
        store->set_text("switched", "now text");
    }
    auto store = open(path);
    EXPECT_EQ(store->get_int("lives", -1), 3);
    EXPECT_EQ(store->get_text("lives", "fallback"), "fallback");
    EXPECT_EQ(store->get_text("name"), "42");
    // The text "42" is not parsed as a number; asking for the other type counts as missing and
    // yields the fallback.
    EXPECT_EQ(store->get_int("name", -1), -1);
    EXPECT_EQ(store->get_int("switched", -1), -1);
    EXPECT_EQ(store->get_text("switched"), "now text");
    EXPECT_EQ(store->get_int("missing", 9), 9);
    EXPECT_EQ(store->get_text("missing", "x"), "x");
    EXPECT_FALSE(store->has("missing"));
    for (const auto& e : store->entries()) EXPECT_EQ(e.is_int, e.key == "lives") << e.key;
}

TEST_F(SettingsStoreTest, KoreanTextAndQuotesRoundTrip) {
    // Quotes, SQL and placeholder signs appear in keys as well as values, so both must reach the
    // database as data and not as part of a statement. The text with a NUL needs its explicit
    // length of 3, or the string would end after "a".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"플레이어/이름", "농부 \"김\" 씨의 헛간"},
        {"it's", "'); DROP TABLE settings; --"},
        {"?1 %s \\", "\"\"''"},
        {"", "empty key"},
        {"empty value", ""},
        {"nul", std::string("a\0b", 3)},
    };
    const std::string path = file();
    {
        auto store = open(path);
        for (const auto& [key, value] : cases) store->set_text(key, value);
    }
    auto store = open(path);
    const auto entries = store->entries();
    ASSERT_EQ(entries.size(), cases.size());
    // The strict comparison checks the byte order of the keys and also rules out duplicates.
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].key, entries[i].key);
    for (const auto& [key, value] : cases) {
        EXPECT_TRUE(store->has(key)) << key;
        // The fallback is a text that no case stores, so an empty stored value cannot pass for a
        // missing one, nor the other way round.
        EXPECT_EQ(store->get_text(key, "fallback"), value) << key;
    }
    EXPECT_TRUE(errors(log_).empty());
}

TEST_F(SettingsStoreTest, MemoryStoreKeepsValuesWithoutAFile) {
    auto a = open(":memory:");
    // Two stores opened under the same memory name share nothing, which the check on b's volume
    // shows.
    auto b = open(":memory:");
    EXPECT_TRUE(a->in_memory());
    EXPECT_EQ(a->path(), ":memory:");
    a->set_int("volume", 5);
    a->set_text("name", "들판");
    EXPECT_EQ(a->get_int("volume"), 5);
    EXPECT_EQ(a->get_text("name"), "들판");
    EXPECT_FALSE(b->has("volume"));
    a->remove("volume");
    EXPECT_FALSE(a->has("volume"));
    // The special name must not be taken for a file name in the working directory.
    EXPECT_FALSE(fs::exists(":memory:"));
    EXPECT_TRUE(errors(log_).empty());
}

TEST_F(SettingsStoreTest, WritesToAMovedFileAreKeptAndTheProblemIsToldOnce) {
    const std::string path = file();
    auto store = open(path);
    store->set_int("volume", 5);
    EXPECT_EQ(store->save_problem(), "");
    // The file is deleted from under the game: a write to the orphan would be lost at the next start.
    ASSERT_TRUE(fs::remove(path));
    store->set_int("volume", 9);
    store->set_text("new", "value");
    store->remove("volume");
    for (int frame = 0; frame < 5; ++frame) store->flush();
    // The game goes on with what it was told, and keeps every change to save.
    EXPECT_FALSE(store->has("volume"));
    EXPECT_EQ(store->get_text("new"), "value");
    // Pending counts changes and not keys: volume set to 9, new set, and volume removed make
    // three, though two concern the same key. The five flushes neither drop one nor add one.
    EXPECT_EQ(store->pending(), 3u);
    EXPECT_NE(store->save_problem().find(path), std::string::npos) << store->save_problem();
    const auto lines = errors(log_);
    ASSERT_EQ(lines.size(), 1u);
    // The single line names the key of the first write that failed; the later failures and the
    // retries add no line.
    EXPECT_NE(lines[0].find("\"volume\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("removed or moved"), std::string::npos) << lines[0];
}

TEST_F(SettingsStoreTest, WritesToAFullDiskAreKeptAndLandOnceThereIsRoom) {
    const std::string path = file();
    auto store = open(path);
    store->set_text("name", "first");
    // The file may grow no more: as a full disk, without one.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write past the size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored the write fails with an error instead, and SQLite can report it.
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    // Only the soft limit is lowered, so the process may raise it again without privileges. The
    // limit holds for each file separately, and the 1 MiB value written next is far more than the
    // room it leaves.
    tight.rlim_cur = fs::file_size(path) + fs::file_size(path + "-wal");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    store->set_text("name", std::string(1 << 20, 'x'));
    store->set_int("new", 1);
    store->flush();
    // The results are copied out and checked only after the limit and the handler are restored. A
    // failing ASSERT in between would return from the test and leave both in force for the tests
    // that follow.
    const size_t kept = store->pending();
    const std::string problem = store->save_problem();
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    // The small integer has to wait too, although it might fit by itself: letting it pass the
    // larger write would break the order in which changes were made.
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(store->get_text("name").size(), 1u << 20);
    EXPECT_EQ(store->get_int("new"), 1);
    EXPECT_NE(problem.find("\"name\""), std::string::npos) << problem;
    EXPECT_EQ(errors(log_).size(), 1u);

    // The next frame after room is made, every kept write lands, in the order made.
    store->set_text("name", "second");
    // No flush comes in between, so the set itself must carry the two kept writes along. They land
    // before it, which is why the reopened file reads "second" and not the long run of x.
    EXPECT_EQ(store->pending(), 0u);
    EXPECT_EQ(store->save_problem(), "");
    store.reset();
    auto again = open(path);
    EXPECT_EQ(again->get_text("name"), "second");
    EXPECT_EQ(again->get_int("new"), 1);
    EXPECT_EQ(errors(log_).size(), 1u);
}

// A file that cannot serve as a store, how to make it, and the words of SQLite's reason.
struct BadFile {
    // Becomes part of the test's name, so it must be unique and made of characters that googletest
    // accepts there.
    const char* name;
    void (*make)(const fs::path& path);
    // Searched for inside the one error line, so it needs to match only a part of SQLite's or the
    // store's wording.
    const char* reason;
};

void make_store(const fs::path& path) {
    // The store closes when the function returns, which brings its rows into the main file before
    // a caller cuts that file. The values alone make 300 × 100 = 30,000 bytes.
    auto store = SettingsStore::open(path.string(), nullptr);
    // Enough rows to span many pages, so that a cut loses some of them.
    for (int i = 0; i < 300; ++i) store->set_text("key/" + std::to_string(i), std::string(100, 'a' + i % 26));
}

const BadFile kBadFiles[] = {
    {"GarbageBytes",
     [](const fs::path& p) {
         std::string bytes;
         // A fixed pattern gives the same bytes at every run. It begins 0, 239, 222, so it cannot
         // be mistaken for the text that opens every SQLite file.
         for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7919 % 256);
         write_bytes(p, bytes);
     },
     "not a database"},
    {"TruncatedDatabase",
     [](const fs::path& p) {
         make_store(p);
         fs::resize_file(p, fs::file_size(p) / 2);
     },
     "malformed"},
    {"HeaderOnly",
     [](const fs::path& p) {
         make_store(p);
         // An SQLite header is 100 bytes long, so 60 keep the opening text that marks a database
         // but not a whole header. That is why the expected reason differs from the one for
         // garbage bytes.
         fs::resize_file(p, 60);
     },
     "malformed"},
    {"ForeignSchema",
     [](const fs::path& p) {
         raw_sql(p, "CREATE TABLE scores (who TEXT, points INT); INSERT INTO scores VALUES ('a', 1)");
     },
     "wrong schema"},
    {"ForeignSettingsTable", [](const fs::path& p) { raw_sql(p, "CREATE TABLE settings (key TEXT, value TEXT)"); },
     "wrong schema"},
    // A crashed program's log beside its database must go aside with it, not be replayed into the new store.
    {"ForeignSchemaWithLog",
     [](const fs::path& p) {
         // The table and its row exist only in the kept log, since nothing has copied them into
         // the main file. Moving the main file by itself would lose them.
         raw_sql(p, "PRAGMA journal_mode = WAL; CREATE TABLE scores (who TEXT); INSERT INTO scores VALUES ('b')", true);
     },
     "wrong schema"},
};

class BadFileTest : public SettingsStoreTest, public testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, IsReportedSetAsideAndReplacedByAnEmptyStore) {
    const BadFile& bad = GetParam();
    const std::string path = file();
    const std::string wal = path + "-wal";
    bad.make(path);
    const std::string before = snapshot(path);
    // An optional is used because read_bytes returns the same empty string for an empty log and
    // for none.
    const std::optional<std::string> wal_before = fs::exists(wal) ? std::optional(read_bytes(wal)) : std::nullopt;

    {
        auto store = open(path);
        EXPECT_FALSE(store->in_memory());
        EXPECT_TRUE(store->entries().empty());
        // This write, read back by the second open below, shows that the replacement is a working
        // file and not just an empty answer in memory.
        store->set_int("after", 1);
    }
    const auto lines = errors(log_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(bad.reason), std::string::npos) << lines[0];

    const std::string aside = path + ".corrupt-1";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(snapshot(aside), before);
    // SQLite finds a log by adding "-wal" to the database's name, so the log has to take the new
    // name with the same ending to stay paired with its database.
    if (wal_before) { EXPECT_EQ(read_bytes(aside + "-wal"), *wal_before); }

    // Cleared so that the second open is judged alone: it must find a good store, log nothing and
    // set nothing aside.
    log_.clear_captured();
    auto store = open(path);
    EXPECT_EQ(store->get_int("after"), 1);
    EXPECT_TRUE(errors(log_).empty());
    EXPECT_FALSE(fs::exists(path + ".corrupt-2"));
}

INSTANTIATE_TEST_SUITE_P(SettingsStore, BadFileTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<BadFile>& info) { return info.param.name; });

TEST_F(SettingsStoreTest, EarlierSetAsideFilesAreNeverOverwritten) {
    const std::string path = file();
    write_bytes(path, "first broken file");
    // The returned store is a temporary and closes at once, so the next write_bytes replaces the
    // fresh store with a second broken file. That one must then take the next free number.
    open(path);
    write_bytes(path, "second broken file");
    open(path);
    EXPECT_EQ(read_bytes(path + ".corrupt-1"), "first broken file");
    EXPECT_EQ(read_bytes(path + ".corrupt-2"), "second broken file");
}

TEST_F(SettingsStoreTest, FallsBackToMemoryWhenNoFileCanBeMade) {
    const std::string path = file("no/such/folder/settings.db");
    auto store = open(path);
    EXPECT_TRUE(store->in_memory());
    // The path asked for is still returned although nothing lives there, so in_memory is what
    // tells whether values will last.
    EXPECT_EQ(store->path(), path);
    store->set_int("volume", 3);
    EXPECT_EQ(store->get_int("volume"), 3);
    const auto lines = errors(log_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("memory"), std::string::npos) << lines[0];
}

class DefaultPathTest : public SettingsStoreTest {
protected:
    void SetUp() override {
        SettingsStoreTest::SetUp();
        for (const char* name : {"XDG_DATA_HOME", "HOME"})
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    }
    void TearDown() override {
        // Only variables that were set are in saved_. Without this call, a variable that was unset
        // before the test would keep the value of the last case.
        unsetenv("XDG_DATA_HOME");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
        SettingsStoreTest::TearDown();
    }
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(DefaultPathTest, HonoursXdgDataHomeElseHome) {
    const std::string home = (dir_ / "home").string();
    const std::string data = (dir_ / "data").string();
    struct Case {
        // No value means that the variable is unset, which the environment tells apart from being
        // set to nothing; both must lead to the path under HOME.
        std::optional<std::string> xdg;
        std::string expected;
    };
    const Case cases[] = {
        {data, data + "/barnguard/settings.db"},
        {std::nullopt, home + "/.local/share/barnguard/settings.db"},
        {"", home + "/.local/share/barnguard/settings.db"},
        {"relative/data", home + "/.local/share/barnguard/settings.db"},  // a relative one is ignored
    };
    setenv("HOME", home.c_str(), 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("(unset)"));
        if (c.xdg) {
            setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(SettingsStore::default_path(), c.expected);
        // Neither folder exists when the test begins, so default_path has to create the missing
        // levels itself and not merely name them.
        EXPECT_TRUE(fs::is_directory(fs::path(c.expected).parent_path()));
    }
}

// A child writes values and reports each one once its set has returned; it is killed at a random moment.
// Every reported value must be there after, and the file must open cleanly.
TEST_F(SettingsStoreTest, KilledWriterLosesNoReportedValue) {
    constexpr int kRounds = 20;
    constexpr int kWrites = 200;
    const std::string path = file();
    // The seed goes into the failure trace, so a failing run's choice of kill points can be
    // repeated. The moment at which the signal arrives still varies.
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    for (int round = 0; round < kRounds; ++round) {
        // Each round has its own keys in the same file, so a value left by an earlier round cannot
        // stand in for one that was lost in this round.
        const std::string prefix = "round" + std::to_string(round) + "/";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The parent has no store open at this point, since the one from the round before ended
        // with the loop body. An SQLite connection must not be carried across a fork.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            auto store = SettingsStore::open(path, nullptr);
            for (int i = 0; i < kWrites; ++i) {
                if (i % 2) {
                    store->set_text(prefix + std::to_string(i), "값 " + std::to_string(i));
                } else {
                    store->set_int(prefix + std::to_string(i), i);
                }
                // Sent only after the set has returned, which makes it a promise that the parent
                // can hold the store to. So few bytes go through a pipe in one piece, so the
                // parent never reads half a number.
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
            // Leaves without running destructors, so even a child that finishes all its writes
            // never closes its store properly.
            _exit(0);
        }
        // While the parent holds a write end of its own, the read loop below would never see the
        // end of the pipe and would hang after the child's death.
        close(fds[1]);
        // Zero kills it while it is still opening the store.
        const int kill_after = std::uniform_int_distribution<int>(0, kWrites - 1)(rng);
        if (kill_after == 0) kill(child, SIGKILL);
        std::vector<int> reported;
        int i = 0;
        while (read(fds[0], &i, sizeof i) == sizeof i) {
            reported.push_back(i);
            // Equality sends the signal once, but reading goes on until the pipe is empty: numbers
            // sent before the child died were reported too and must be checked, so there may be
            // more than kill_after of them.
            if (static_cast<int>(reported.size()) == kill_after) kill(child, SIGKILL);
        }
        close(fds[0]);
        int status = 0;
        // The child must be gone before the file is opened again, so that it neither writes any
        // more nor holds its locks.
        ASSERT_EQ(waitpid(child, &status, 0), child);

        log_.clear_captured();
        auto store = open(path);
        ASSERT_TRUE(errors(log_).empty()) << "round " << round << ": " << errors(log_)[0];
        ASSERT_FALSE(store->in_memory());
        // Only reported numbers are checked. The write under way when the signal came may have
        // landed or not, and both are right.
        for (int n : reported) {
            const std::string key = prefix + std::to_string(n);
            if (n % 2) {
                ASSERT_EQ(store->get_text(key), "값 " + std::to_string(n)) << key;
            } else {
                ASSERT_EQ(store->get_int(key, -1), n) << key;
            }
        }
    }
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
}

// ---- faults of the machine, not of the file: the file stays as it is ------------------------

// A disk with no room left, as SQLite sees it: every write and every growth of the shared-memory
// index fails. Wraps the default file system while `full` is set, so the test runs unprivileged.
struct FullDisk {
    static inline bool full = false;
    static inline sqlite3_vfs* real = nullptr;
    static inline sqlite3_vfs shim{};
    static inline sqlite3_io_methods methods{};

    // SQLite allocates szOsFile bytes for each open file and sees only the base at the front. The
    // real file system's own file object lies directly behind this header, where inner finds it.
    struct File {
        sqlite3_file base;
        sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static sqlite3_file* inner(sqlite3_file* f) { return reinterpret_cast<File*>(f)->inner(); }

    static void install() {
        if (real) return;
        real = sqlite3_vfs_find(nullptr);
        // The copy keeps the real file system's other calls, such as deleting and checking access;
        // only the name, the file size and xOpen change.
        shim = *real;
        shim.zName = "full-disk";
        // Room for both the header and the real file object; with less, the real xOpen would write
        // past the end of the block.
        shim.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        shim.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
            int rc = real->xOpen(real, name, inner(f), flags, out);
            // SQLite calls xClose whenever pMethods is set, even after a failed open, so it must
            // be null when there is nothing to close.
            f->pMethods = rc == SQLITE_OK ? wrap(inner(f)->pMethods) : nullptr;
            return rc;
        };
        // Registered as the default, because the store opens a plain path and has no way to name a
        // file system.
        sqlite3_vfs_register(&shim, 1);
    }
    // Connections opened through the shim must be closed by now, because their calls still pass
    // through it. Clearing real at the end lets a later install start afresh.
    static void uninstall() {
        if (!real) return;
        sqlite3_vfs_unregister(&shim);
        sqlite3_vfs_register(real, 1);
        real = nullptr;
    }
    static const sqlite3_io_methods* wrap(const sqlite3_io_methods* m) {
        // SQLite takes plain function pointers, and only lambdas without captures convert to
        // those. The wrapped table is therefore reached through a static variable.
        static const sqlite3_io_methods* base = nullptr;
        base = m;
        methods = *m;
        methods.xClose = [](sqlite3_file* f) { return base->xClose(inner(f)); };
        methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return base->xRead(inner(f), b, n, o); };
        // Only writing and shared-memory mapping look at the flag. Reading, locking, syncing and
        // truncating pass straight through, so the content of the file stays readable.
        methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
            return full ? SQLITE_FULL : base->xWrite(inner(f), b, n, o);
        };
        methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return base->xTruncate(inner(f), n); };
        methods.xSync = [](sqlite3_file* f, int flags) { return base->xSync(inner(f), flags); };
        methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return base->xFileSize(inner(f), n); };
        methods.xLock = [](sqlite3_file* f, int l) { return base->xLock(inner(f), l); };
        methods.xUnlock = [](sqlite3_file* f, int l) { return base->xUnlock(inner(f), l); };
        methods.xCheckReservedLock = [](sqlite3_file* f, int* r) { return base->xCheckReservedLock(inner(f), r); };
        methods.xFileControl = [](sqlite3_file* f, int op, void* a) { return base->xFileControl(inner(f), op, a); };
        methods.xSectorSize = [](sqlite3_file* f) { return base->xSectorSize(inner(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file* f) { return base->xDeviceCharacteristics(inner(f)); };
        // While the flag is set every mapping fails, not just one that would grow the index. A
        // database with a write-ahead log normally needs that index for reading too, so a plain
        // open is not enough to get at the values.
        methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
            return full ? SQLITE_IOERR_SHMSIZE : base->xShmMap(inner(f), page, size, extend, p);
        };
        methods.xShmLock = [](sqlite3_file* f, int o, int n, int flags) {
            return base->xShmLock(inner(f), o, n, flags);
        };
        methods.xShmBarrier = [](sqlite3_file* f) { base->xShmBarrier(inner(f)); };
        methods.xShmUnmap = [](sqlite3_file* f, int del) { return base->xShmUnmap(inner(f), del); };
        methods.xFetch = [](sqlite3_file* f, sqlite3_int64 o, int n, void** p) {
            return base->xFetch(inner(f), o, n, p);
        };
        methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 o, void* p) { return base->xUnfetch(inner(f), o, p); };
        return &methods;
    }
};

// A small tmpfs, filled to the last byte (root only): the disk of a player who ran out of room.
struct FullTmpfs {
    fs::path mount_point;
    bool mounted = false;
    explicit FullTmpfs(const fs::path& at) : mount_point(at) {
        fs::create_directories(at);
        // A mount that fails, for want of rights or of the command, leaves mounted false. The test
        // then skips, and the destructor has nothing to undo.
        mounted = std::system(("mount -t tmpfs -o size=1m tmpfs " + at.string() + " 2>/dev/null").c_str()) == 0;
    }
    void fill() const {
        std::ofstream out(mount_point / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        // The flush after each block makes a full disk show up in the loop condition instead of
        // staying hidden in the stream's buffer. With 1 MiB there are at most 256 blocks of 4096
        // bytes.
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {}
    }
    // Runs at the end of the test body and so before TearDown removes the folder. Stores on the
    // mount must be closed by then, or unmounting fails as busy.
    ~FullTmpfs() {
        if (mounted) std::system(("umount " + mount_point.string()).c_str());
    }
};

struct KeptFile {
    const char* name;
    // Breaks the machine around a good store at `path` (false: cannot here, skip); `heal` undoes it.
    bool (*breakIt)(const fs::path& path);
    void (*heal)(const fs::path& path);
    bool values_readable;  // what the store held can still be read
};

// Root may read a file whatever its mode, so the unreadable case gives up before chmod when run as
// root, and the test is skipped with the file unchanged.
const KeptFile kKeptFiles[] = {
    {"FullDiskThroughSqlite",
     [](const fs::path&) {
         FullDisk::install();
         FullDisk::full = true;
         return true;
     },
     [](const fs::path&) {
         FullDisk::full = false;
         FullDisk::uninstall();
     },
     true},
    {"UnreadableFile", [](const fs::path& p) { return geteuid() != 0 && chmod(p.c_str(), 0) == 0; },
     [](const fs::path& p) { chmod(p.c_str(), 0600); }, false},
};

class KeptFileTest : public SettingsStoreTest, public testing::WithParamInterface<KeptFile> {};

TEST_P(KeptFileTest, IsLeftAsItIsAndTheGamePlaysOnWhatItRead) {
    const KeptFile& kept = GetParam();
    const std::string path = file();
    {
        auto store = open(path);
        store->set_int("CASH", 777);
        store->set_int("STAGE", 108);
    }
    const std::string before = read_bytes(path);
    if (!kept.breakIt(path)) GTEST_SKIP() << "cannot make this fault here";
    {
        auto store = open(path);
        EXPECT_TRUE(store->in_memory());
        EXPECT_NE(store->save_problem(), "");
        // With a readable file the game starts from the saved 777 and 108 even though nothing can
        // be saved; otherwise both keys count as missing and read 0.
        EXPECT_EQ(store->get_int("CASH"), kept.values_readable ? 777 : 0) << store->save_problem();
        EXPECT_EQ(store->get_int("STAGE"), kept.values_readable ? 108 : 0);
        store->set_int("CASH", 1);  // played on in memory
        EXPECT_EQ(store->get_int("CASH"), 1);
    }
    // Healing comes after the store has closed and before the file is compared: an unreadable file
    // would read as empty and seem changed.
    kept.heal(path);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    const auto lines = errors(log_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("left as it is"), std::string::npos) << lines[0];
    // The value is 777 and not the 1 set during play, so what was changed in memory was not
    // carried into the file later.
    EXPECT_EQ(open(path)->get_int("CASH"), 777);
}

INSTANTIATE_TEST_SUITE_P(SettingsStore, KeptFileTest, testing::ValuesIn(kKeptFiles),
                         [](const testing::TestParamInfo<KeptFile>& info) { return info.param.name; });

TEST_F(SettingsStoreTest, AFullTmpfsLeavesAGoodFileWhereItIs) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    // Declared before the stores, so it is destroyed after them and the unmount finds no file of
    // theirs open.
    FullTmpfs disk(dir_ / "disk");
    if (!disk.mounted) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string path = (disk.mount_point / "settings.db").string();
    {
        auto store = open(path);
        ASSERT_FALSE(store->in_memory());
        store->set_int("CASH", 777);
        store->set_int("STAGE", 108);
    }
    const std::string before = read_bytes(path);
    disk.fill();
    {
        auto store = open(path);
        EXPECT_TRUE(store->in_memory());
        EXPECT_EQ(store->get_int("CASH"), 777);
        EXPECT_EQ(store->get_int("STAGE"), 108);
        EXPECT_NE(store->save_problem(), "");
    }
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
    // Removing the filler gives SQLite room again, and the same file must then open with its old
    // value and no repair.
    fs::remove(disk.mount_point / "filler");
    EXPECT_EQ(open(path)->get_int("CASH"), 777);
}

TEST_F(SettingsStoreTest, AFolderIsNeverMovedAside) {
    const std::string path = file();
    fs::create_directory(path);
    write_bytes(fs::path(path) / "keep.txt", "kept");
    auto store = open(path);
    EXPECT_TRUE(store->in_memory());
    EXPECT_NE(store->save_problem(), "");
    // The snapshot lists every name in the folder, so this shows both that keep.txt is unchanged
    // and that nothing was put beside it.
    EXPECT_EQ(snapshot(path), "keep.txt=kept;");
    EXPECT_FALSE(fs::exists(path + ".corrupt-1"));
}

TEST_F(SettingsStoreTest, RefusesToTakeOverWhatIsNoSettingsFile) {
    struct Case {
        const char* name;
        void (*make)(const fs::path& p);
        const char* refusal;  // empty: the path may become a store
    };
    const Case cases[] = {
        {"missing", [](const fs::path&) {}, ""},
        {"empty file", [](const fs::path& p) { write_bytes(p, ""); }, ""},
        {"a store", [](const fs::path& p) { SettingsStore::open(p.string(), nullptr)->set_int("CASH", 1); }, ""},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }, "is a folder"},
        {"text file", [](const fs::path& p) { write_bytes(p, "my notes"); }, "not a settings file"},
        {"another program's database", [](const fs::path& p) { raw_sql(p, "CREATE TABLE scores (who TEXT)"); },
         "another program's database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = dir_ / (std::string(c.name) + ".db");
        c.make(path);
        // Asked without opening the path as a store, since an open would set the text file or the
        // foreign database aside. An empty answer means that the path may be used; otherwise the
        // text names both the path and the reason.
        const std::string refusal = SettingsStore::refusal(path.string());
        if (std::string(c.refusal).empty()) {
            EXPECT_EQ(refusal, "");
        } else {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            EXPECT_NE(refusal.find(path.string()), std::string::npos) << refusal;
        }
    }
}

// ---- two copies of the game on one file ---------------------------------------------------

// Runs `work` in a child process; the child's exit status is 0 when `work` returned.
pid_t in_child(const std::function<void()>& work) {
    const pid_t child = fork();
    if (child == 0) {
        // Objects made inside work are destroyed normally when it returns, so a store there gets
        // closed. The _exit after it keeps the child from running on into the rest of the test.
        work();
        _exit(0);
    }
    return child;
}

// Every frame of a child: the kept writes are tried again, as the world does.
void settle(SettingsStore& store) {
    while (store.pending() > 0) {
        store.flush();
        usleep(100);
    }
}

TEST_F(SettingsStoreTest, TwoCopiesAddTheirCashAndNeverMoveTheStageBack) {
    const std::string path = file();
    {
        auto store = open(path);
        store->set_int("CASH", 0);
        store->set_int("STAGE", 101);
    }
    constexpr int kGains = 300;
    auto play = [&](int reached) {
        return in_child([&, reached] {
            auto store = SettingsStore::open(path, nullptr);
            for (int i = 0; i < kGains; ++i) {
                // The gain itself is what must reach the file, not a total worked out in this
                // process. If each child wrote its own total, one would overwrite the other's
                // gains and the sum would fall short of 2 × 300 = 600.
                store->add_int("CASH", 1);
                store->flush();
            }
            // Keeps the larger of the stored and the given stage, so 108 stands whichever child
            // finishes last.
            store->raise_int("STAGE", reached);
            settle(*store);
        });
    };
    const pid_t far = play(108);
    const pid_t near = play(102);
    for (pid_t child : {far, near}) {
        int status = -1;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(status, 0);
    }
    auto store = open(path);
    EXPECT_EQ(store->get_int("CASH"), 2 * kGains);
    EXPECT_EQ(store->get_int("STAGE"), 108);
}

TEST_F(SettingsStoreTest, AHeldWriteLockNeverStallsAWriteNorLosesIt) {
    const std::string path = file();
    auto store = open(path);
    store->set_int("CASH", 777);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // Takes the write lock at once and holds it until the COMMIT below, so the store can still
    // read but cannot write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto start = std::chrono::steady_clock::now();
    store->add_int("CASH", 12);
    for (int frame = 0; frame < 10; ++frame) store->flush();
    const auto waited = std::chrono::steady_clock::now() - start;
    // The fault waited 2 s at every write; a frame is 16 ms.
    EXPECT_LT(waited, std::chrono::milliseconds(500));
    // The gain shows at once, 777 + 12 = 789, though it is only pending. The ten flushes must not
    // add it again, and the reopened file at the end reads the same sum.
    EXPECT_EQ(store->get_int("CASH"), 789);
    EXPECT_EQ(store->pending(), 1u);
    EXPECT_EQ(store->save_problem(), "");  // busy is no fault: it lands later

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    store->flush();
    EXPECT_EQ(store->pending(), 0u);
    store.reset();
    EXPECT_EQ(open(path)->get_int("CASH"), 789);
}

// A child clears stage after stage (a reward and the next stage in one batch) and is killed at a
// random moment: the file must never hold a reward without its clear, or a clear without its reward.
TEST_F(SettingsStoreTest, AKillNeverSplitsARewardFromItsClear) {
    constexpr int kRounds = 20;
    const std::string path = file();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    for (int round = 0; round < kRounds; ++round) {
        // Each round starts without a file, so the stage counts from its fallback of 101 and the
        // cash from 0.
        fs::remove(path);
        const pid_t child = in_child([&] {
            auto store = SettingsStore::open(path, nullptr);
            for (int stage = 102; stage < 100000; ++stage) {
                // The batch ends with the loop body, and its two changes reach the file together
                // or not at all. Without it, a kill between the two calls could leave the cash one
                // reward ahead.
                SettingsStore::Batch clear(*store);
                store->add_int("CASH", 100);
                store->raise_int("STAGE", stage);
            }
        });
        usleep(std::uniform_int_distribution<int>(2000, 60000)(rng));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        auto store = open(path);
        // If the last clear saved was 104, three rewards must be there: 100 × (104 − 101) = 300. A
        // child killed before its first clear leaves the fallback 101 and so 0 cash.
        const int stage = store->get_int("STAGE", 101);
        EXPECT_EQ(store->get_int("CASH"), 100 * (stage - 101)) << "round " << round;
    }
}

TEST_F(SettingsStoreTest, CashBeyondTheGameRangeReadsAtItsEndAndTextIsTold) {
    const std::string path = file();
    open(path)->set_int("CASH", 0);
    // Writes past the store's own checks. In these rows the second column is 0 beside an integer
    // and 1 beside a text, and the two numbers are the ends of the 64-bit range, far outside an
    // int.
    raw_sql(path,
            "UPDATE settings SET int_value = 9223372036854775807 WHERE key = 'CASH'; "
            "INSERT INTO settings VALUES ('LOW', 0, -9223372036854775808, NULL), ('WORD', 1, NULL, 'lots')");
    auto store = open(path);
    EXPECT_EQ(store->get_int("CASH"), INT_MAX);
    EXPECT_EQ(store->get_int("LOW"), INT_MIN);
    EXPECT_FALSE(store->holds_int("WORD"));
    const auto lines = errors(log_);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"CASH\" holds 9223372036854775807"), std::string::npos) << lines[0];
    // Gains saturate at the end of the range; a spend counts from it.
    store->add_int("CASH", 5);
    EXPECT_EQ(store->get_int("CASH"), INT_MAX);
    // The spend must count from INT_MAX, giving 2147483642 in the file as well. Taken from the raw
    // 64-bit number it would leave 9223372036854775802, which would still read as INT_MAX, as if
    // nothing had been spent.
    store->add_int("CASH", -5);
    store->add_int("WORD", 7);  // a text counts as 0
    store.reset();
    auto again = open(path);
    EXPECT_EQ(again->get_int("CASH"), INT_MAX - 5);
    EXPECT_EQ(again->get_int("WORD"), 7);
}

}  // namespace
}  // namespace engine
