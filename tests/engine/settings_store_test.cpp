#include "engine/settings_store.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>

#include "engine/log.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_bytes(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// What a path holds: a file's bytes, or a folder's file names and bytes.
std::string snapshot(const fs::path& path) {
    if (!fs::is_directory(path)) return read_bytes(path);
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(path)) names.insert(e.path().filename().string());
    std::string out;
    for (const auto& name : names) out += name + "=" + read_bytes(path / name) + ";";
    return out;
}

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
    if (keep_log) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class SettingsStoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "settings_store_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        log_.capture(true);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string file(const std::string& name = "settings.db") const { return (dir_ / name).string(); }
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
        store->remove("never-there");
    }
    auto store = open(path);
    EXPECT_EQ(store->get_int("audio/music"), 40);
    EXPECT_EQ(store->get_int("best/wave"), -3);
    EXPECT_EQ(store->get_text("controls/fire"), "space");
    EXPECT_FALSE(store->has("gone"));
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
        store->set_int("switched", 1);
        store->set_text("switched", "now text");
    }
    auto store = open(path);
    EXPECT_EQ(store->get_int("lives", -1), 3);
    EXPECT_EQ(store->get_text("lives", "fallback"), "fallback");
    EXPECT_EQ(store->get_text("name"), "42");
    EXPECT_EQ(store->get_int("name", -1), -1);
    EXPECT_EQ(store->get_int("switched", -1), -1);
    EXPECT_EQ(store->get_text("switched"), "now text");
    EXPECT_EQ(store->get_int("missing", 9), 9);
    EXPECT_EQ(store->get_text("missing", "x"), "x");
    EXPECT_FALSE(store->has("missing"));
    for (const auto& e : store->entries()) EXPECT_EQ(e.is_int, e.key == "lives") << e.key;
}

TEST_F(SettingsStoreTest, KoreanTextAndQuotesRoundTrip) {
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
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].key, entries[i].key);
    for (const auto& [key, value] : cases) {
        EXPECT_TRUE(store->has(key)) << key;
        EXPECT_EQ(store->get_text(key, "fallback"), value) << key;
    }
    EXPECT_TRUE(errors(log_).empty());
}

TEST_F(SettingsStoreTest, MemoryStoreKeepsValuesWithoutAFile) {
    auto a = open(":memory:");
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
    EXPECT_FALSE(fs::exists(":memory:"));
    EXPECT_TRUE(errors(log_).empty());
}

TEST_F(SettingsStoreTest, FailedWriteIsLoggedAndReadsKeepTheCommittedValue) {
    const std::string path = file();
    auto store = open(path);
    store->set_int("volume", 5);
    // The file is deleted from under the game: a write to the orphan would be lost at the next start.
    ASSERT_TRUE(fs::remove(path));
    store->set_int("volume", 9);
    store->set_text("new", "value");
    store->remove("volume");
    EXPECT_EQ(store->get_int("volume"), 5);
    EXPECT_FALSE(store->has("new"));
    const auto lines = errors(log_);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("\"volume\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
}

TEST_F(SettingsStoreTest, WriteToAFullDiskIsLoggedAndLaterWritesStillLand) {
    const std::string path = file();
    auto store = open(path);
    store->set_text("name", "first");
    // The file may grow no more: as a full disk, without one.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto old_handler = signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved;
    tight.rlim_cur = fs::file_size(path) + fs::file_size(path + "-wal");
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    store->set_text("name", std::string(1 << 20, 'x'));
    store->set_int("new", 1);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, old_handler);

    EXPECT_EQ(store->get_text("name"), "first");
    EXPECT_FALSE(store->has("new"));
    const auto lines = errors(log_);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"name\""), std::string::npos) << lines[0];

    store->set_text("name", "second");
    store.reset();
    EXPECT_EQ(open(path)->get_text("name"), "second");
    EXPECT_EQ(errors(log_).size(), 2u);
}

// A file that cannot serve as a store, how to make it, and the words of SQLite's reason.
struct BadFile {
    const char* name;
    void (*make)(const fs::path& path);
    const char* reason;
    bool unreadable = false;
};

void make_store(const fs::path& path) {
    auto store = SettingsStore::open(path.string(), nullptr);
    // Enough rows to span many pages, so that a cut loses some of them.
    for (int i = 0; i < 300; ++i) store->set_text("key/" + std::to_string(i), std::string(100, 'a' + i % 26));
}

const BadFile kBadFiles[] = {
    {"GarbageBytes",
     [](const fs::path& p) {
         std::string bytes;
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
         fs::resize_file(p, 60);
     },
     "malformed"},
    {"ForeignSchema",
     [](const fs::path& p) { raw_sql(p, "CREATE TABLE scores (who TEXT, points INT); INSERT INTO scores VALUES ('a', 1)"); },
     "wrong schema"},
    {"ForeignSettingsTable",
     [](const fs::path& p) { raw_sql(p, "CREATE TABLE settings (key TEXT, value TEXT)"); },
     "wrong schema"},
    // A crashed program's log beside its database must go aside with it, not be replayed into the new store.
    {"ForeignSchemaWithLog",
     [](const fs::path& p) {
         raw_sql(p, "PRAGMA journal_mode = WAL; CREATE TABLE scores (who TEXT); INSERT INTO scores VALUES ('b')",
                 true);
     },
     "wrong schema"},
    {"DirectoryInPlace",
     [](const fs::path& p) {
         fs::create_directory(p);
         write_bytes(p / "keep.txt", "kept");
     },
     "unable to open"},
    {"UnreadableFile", make_store, "unable to open", true},
};

class BadFileTest : public SettingsStoreTest, public testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, IsReportedSetAsideAndReplacedByAnEmptyStore) {
    const BadFile& bad = GetParam();
    if (bad.unreadable && geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = file();
    const std::string wal = path + "-wal";
    bad.make(path);
    const std::string before = snapshot(path);
    const std::optional<std::string> wal_before = fs::exists(wal) ? std::optional(read_bytes(wal)) : std::nullopt;
    if (bad.unreadable) {
        ASSERT_EQ(chmod(path.c_str(), 0), 0);
    }

    {
        auto store = open(path);
        EXPECT_FALSE(store->in_memory());
        EXPECT_TRUE(store->entries().empty());
        store->set_int("after", 1);
    }
    const auto lines = errors(log_);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(path), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(bad.reason), std::string::npos) << lines[0];

    const std::string aside = path + ".corrupt-1";
    ASSERT_TRUE(fs::exists(aside));
    if (bad.unreadable) {
        ASSERT_EQ(chmod(aside.c_str(), 0600), 0);
    }
    EXPECT_EQ(snapshot(aside), before);
    if (wal_before) {
        EXPECT_EQ(read_bytes(aside + "-wal"), *wal_before);
    }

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
        EXPECT_TRUE(fs::is_directory(fs::path(c.expected).parent_path()));
    }
}

// A child writes values and reports each one once its set has returned; it is killed at a random moment.
// Every reported value must be there after, and the file must open cleanly.
TEST_F(SettingsStoreTest, KilledWriterLosesNoReportedValue) {
    constexpr int kRounds = 20;
    constexpr int kWrites = 200;
    const std::string path = file();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    for (int round = 0; round < kRounds; ++round) {
        const std::string prefix = "round" + std::to_string(round) + "/";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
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
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
            _exit(0);
        }
        close(fds[1]);
        // Zero kills it while it is still opening the store.
        const int kill_after = std::uniform_int_distribution<int>(0, kWrites - 1)(rng);
        if (kill_after == 0) kill(child, SIGKILL);
        std::vector<int> reported;
        int i = 0;
        while (read(fds[0], &i, sizeof i) == sizeof i) {
            reported.push_back(i);
            if (static_cast<int>(reported.size()) == kill_after) kill(child, SIGKILL);
        }
        close(fds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        log_.clear_captured();
        auto store = open(path);
        ASSERT_TRUE(errors(log_).empty()) << "round " << round << ": " << errors(log_)[0];
        ASSERT_FALSE(store->in_memory());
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

}  // namespace
}  // namespace engine
