// The settings store killed at random moments while it writes. A child process opens the store and
// writes a known sequence of values (ints and texts, new keys and overwrites), telling the parent
// after each write has returned; the parent kills it with SIGKILL after a random number of
// microseconds, then opens the file again. Every value reported as written must be there (or the
// one write in flight after it), the store must open without an error, and SQLite's own integrity
// check must pass.
//
//   barn_settings_kill [--rounds N] [--seed S] [--file PATH]     (default 500 rounds)
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/log.hpp"
#include "engine/settings_store.hpp"

namespace {

constexpr int kWrites = 400;
constexpr int kKeys = 60;  // fewer keys than writes: most writes overwrite a value

struct Write {
    std::string key;
    bool is_int;
    int int_value;
    std::string text;
};

// The writes of one round, the same in the child and the parent.
std::vector<Write> writes_of(unsigned round_seed) {
    std::mt19937 rng(round_seed);
    std::vector<Write> out;
    for (int i = 0; i < kWrites; ++i) {
        Write w{"k" + std::to_string(rng() % kKeys), rng() % 2 == 0, static_cast<int>(rng()), {}};
        if (!w.is_int) w.text = "값 " + std::to_string(i) + std::string(rng() % 2000, static_cast<char>('a' + i % 26));
        out.push_back(std::move(w));
    }
    return out;
}

[[noreturn]] void child_writes(const std::string& path, const std::vector<Write>& writes, int fd) {
    auto store = engine::SettingsStore::open(path, nullptr);
    for (int i = 0; i < static_cast<int>(writes.size()); ++i) {
        const Write& w = writes[i];
        if (w.is_int) store->set_int(w.key, w.int_value);
        else store->set_text(w.key, w.text);
        if (write(fd, &i, sizeof i) != sizeof i) _exit(1);
    }
    _exit(0);
}

bool holds(const engine::SettingsStore& s, const Write& w) {
    if (!s.has(w.key)) return false;
    if (w.is_int) return s.get_int(w.key, ~w.int_value) == w.int_value && s.get_text(w.key, "\x01") == "\x01";
    return s.get_text(w.key, "\x01") == w.text;
}

std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    std::string out = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        out.clear();
        sqlite3_exec(
            db, "PRAGMA integrity_check",
            [](void* o, int, char** v, char**) {
                *static_cast<std::string*>(o) += v[0] ? v[0] : "";
                return 0;
            },
            &out, nullptr);
    }
    sqlite3_close(db);
    return out;
}

struct Figures {
    int rounds = 0, killed = 0, finished = 0, reported = 0, checked = 0, in_flight_kept = 0, failures = 0;
};

// Runs the writer; kills it `kill_after_us` microseconds after the fork (never when negative).
// Returns the index of the last write it reported, or -1.
int run_writer(const std::string& path, const std::vector<Write>& writes, long long kill_after_us, Figures& f) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        close(fds[0]);
        child_writes(path, writes, fds[1]);
    }
    close(fds[1]);
    if (kill_after_us >= 0) {
        timespec pause{static_cast<time_t>(kill_after_us / 1000000),
                       static_cast<long>(kill_after_us % 1000000) * 1000L};
        nanosleep(&pause, nullptr);
        kill(child, SIGKILL);
    }
    int last = -1;
    for (int i; read(fds[0], &i, sizeof i) == sizeof i;) last = i;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    (WIFSIGNALED(status) ? f.killed : f.finished)++;
    f.reported += last + 1;
    return last;
}

// One round. `committed` holds every value known to be in the file, from all rounds so far; it is
// checked whole and brought up to date. False, with a message on stderr, when a value was lost or
// the file broke.
bool round_trip(const std::string& path, unsigned round_seed, long long kill_after_us, Figures& f,
                std::map<std::string, Write>& committed) {
    const std::vector<Write> writes = writes_of(round_seed);
    const int last = run_writer(path, writes, kill_after_us, f);

    engine::Log log;
    std::vector<std::string> errors;
    log.add_sink([&](engine::Log::Level level, std::string_view text) {
        if (level == engine::Log::Level::error) errors.emplace_back(text);
    });
    auto store = engine::SettingsStore::open(path, &log);
    bool ok = errors.empty() && !store->in_memory();
    if (!ok)
        std::fprintf(stderr, "round %d: the store did not open cleanly: %s\n", f.rounds,
                     errors.empty() ? "in memory" : errors[0].c_str());
    for (int i = 0; i <= last; ++i) committed[writes[i].key] = writes[i];
    // The write in flight (the one after the last reported) may have committed before the kill.
    const Write* in_flight = last + 1 < kWrites ? &writes[last + 1] : nullptr;
    for (auto& [key, expected] : committed) {
        ++f.checked;
        if (holds(*store, expected)) continue;
        if (in_flight && in_flight->key == key && holds(*store, *in_flight)) {
            ++f.in_flight_kept;
            expected = *in_flight;
            continue;
        }
        std::fprintf(stderr, "round %d: the value of %s was reported written but is lost\n", f.rounds, key.c_str());
        ok = false;
        expected = {key, true, store->get_int(key), store->get_text(key)};
    }
    store.reset();
    if (std::string check = integrity(path); check != "ok") {
        std::fprintf(stderr, "round %d: integrity check says: %s\n", f.rounds, check.c_str());
        ok = false;
    }
    if (std::filesystem::exists(path + ".corrupt-1")) {
        std::fprintf(stderr, "round %d: the store set the file aside as corrupt\n", f.rounds);
        ok = false;
    }
    return ok;
}

void remove_store(const std::string& path) {
    for (const char* ext : {"", "-wal", "-shm"}) std::filesystem::remove(path + ext);
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 500;
    unsigned seed = std::random_device{}();
    std::string path;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
        else if (a == "--seed") seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        else if (a == "--file") path = argv[i + 1];
        else {
            std::fprintf(stderr, "usage: barn_settings_kill [--rounds N] [--seed S] [--file PATH]\n");
            return 2;
        }
    }
    if (path.empty())
        path = (std::filesystem::temp_directory_path() / ("barn_settings_kill_" + std::to_string(getpid()) + ".db"))
                   .string();
    std::printf("settings kill: %d rounds, seed %u, file %s\n", rounds, seed, path.c_str());

    // A round without a kill measures how long all the writes take, so that the kills fall
    // anywhere from the opening of the store to its last write.
    std::mt19937 rng(seed);
    Figures timing;
    auto t0 = std::chrono::steady_clock::now();
    run_writer(path + ".timing", writes_of(rng()), -1, timing);
    const long long span =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    remove_store(path + ".timing");
    remove_store(path);

    Figures f;
    std::map<std::string, Write> committed;
    auto start = std::chrono::steady_clock::now();
    for (; f.rounds < rounds; ++f.rounds) {
        long long after = std::uniform_int_distribution<long long>(0, span)(rng);
        if (!round_trip(path, rng(), after, f, committed)) ++f.failures;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    remove_store(path);
    std::printf(
        "rounds %d (a full run of %d writes takes %lld us): killed while writing %d, finished before the "
        "kill %d; writes reported %d, values checked %d (in-flight write found committed %d); failures %d; "
        "%.1f s\n",
        f.rounds, kWrites, span, f.killed, f.finished, f.reported, f.checked, f.in_flight_kept, f.failures, seconds);
    std::printf("%d passed, %d failed\n", f.rounds - f.failures, f.failures);
    return f.failures ? 1 : 0;
}
