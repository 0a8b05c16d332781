/*
 * Holds one run together: it reads the script, sets the world up, starts the recording or the
 * replay, and writes the results at the end. The constructor opens the event log and parses the
 * script, play may then attach a recording, and setup builds the world. Where the asset check runs
 * beside the start-up, confirm_assets must follow setup, since the recording's file waits for it.
 * After the last frame, finish closes the recording, writes the outputs and gives the exit status.
 */
#include "app/RunSession.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/json_text.hpp"
#include "engine/scripted_ads.hpp"

#include "app/GameSetup.hpp"
#include "app/Options.hpp"
#include "app/Script.hpp"
#include "app/StateReport.hpp"
#include "app/replay/Recorder.hpp"
#include "app/replay/ReplayDriver.hpp"
#include "services/LocalAdService.hpp"

namespace app {
namespace {

// A folder or a file that fails to read must not pass for an empty script.
std::string read_script(const std::string& path) {
    auto fault = [&](const std::string& what) {
        return UsageError("cannot read the script file " + path + ": " + what);
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fault(std::strerror(errno));
    struct stat st {};
    // Opening a folder for reading succeeds on POSIX systems, so it has to be told apart here to
    // get a clear message.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw fault("it is a folder");
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        // A signal interrupted the read before any data came; trying again loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first because close may change errno.
            const int err = errno;
            ::close(fd);
            throw fault(std::strerror(err));
        }
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

void write_state(engine::World& world, const std::string& path) {
    std::ofstream out(path, std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write the state file " + path);
    out << engine::json_text(state_report(world), 2, engine::BadUtf8::replace) << '\n';
}

}  // namespace

RunSession::RunSession(const Options& options) : options_(options) {
    if (options.verbose)
        world_.log().add_sink([](engine::Log::Level level, std::string_view text) {
            // A string_view need not end in a zero byte, so the length goes along as the
            // precision.
            std::fprintf(stderr, "%s%.*s\n", level == engine::Log::Level::error ? "error: " : "",
                         static_cast<int>(text.size()), text.data());
        });
    if (options.events) events_.open_file(*options.events);
    if (options.script)
        script_ = std::make_unique<ScriptDriver>(world_, parse_script(read_script(*options.script), *options.script),
                                                 *options.script, &focus_);
}

// Defined here, where Recorder and ReplayDriver are complete types; the header only declares them,
// and unique_ptr needs the full type to delete them.
RunSession::~RunSession() = default;

void RunSession::setup(const std::string& executable, bool record, const std::string& record_path, bool must_write) {
    // Both fields are set before setup_world because the callback passed to it may call
    // write_recording, which reads them.
    record_path_ = record_path;
    must_write_ = must_write;
    setup_world(
        world_, options_, executable,
        [&](unsigned long long seed) {
            if (!record) return;
            // The cast gives null for any other service, which is then recorded as "local"; play
            // turns the same two words back into services.
            const char* ads = dynamic_cast<engine::ScriptedAdService*>(&world_.ads()) ? "scripted" : "local";
            recorder_ = std::make_unique<Recorder>(world_, &focus_, seed, ads);
            // With the check running beside, the recorder starts now but its file is left to
            // confirm_assets.
            if (!assets_beside_) write_recording();
        },
        assets_beside_ ? &check_ : nullptr);
}

void RunSession::write_recording() {
    std::string error;
    // An empty path counts as done: the recording stays in memory.
    if (record_path_.empty() || recorder_->write_to(record_path_, error)) return;
    if (must_write_) throw std::runtime_error(error);
    // Not in the game's log, which a replay of this session must match.
    std::fprintf(stderr, "barnguard: %s; this session is kept in memory only (F9 still saves it)\n", error.c_str());
}

void RunSession::confirm_assets() {
    if (!check_) return;
    // A start refused for broken data leaves the last session's file as it was.
    std::unique_ptr<AssetCheck> check = std::move(check_);
    // The check was moved out of the member first, so a second call returns at once, even if this
    // one throws.
    check->finish();
    if (recorder_) write_recording();
}

void RunSession::play(Recording recording) {
    // The advert service of the recorded run: the house card is part of the game's screen.
    if (recording.ads == "local") world_.set_ads(std::make_unique<LocalAdService>(world_));
    else world_.set_ads(std::make_unique<engine::ScriptedAdService>());
    // The recording is moved away last, since its ads field is read above.
    replay_ = std::make_unique<ReplayDriver>(world_, std::move(recording), &focus_);
}

int RunSession::finish() {
    // The recording and the events are completed before the state file, whose failure throws, so
    // that exception cannot cost either of them.
    if (recorder_) recorder_->finish();
    events_.flush();
    if (options_.state) write_state(world_, *options_.state);
    if (!script_ || script_->failures().empty()) return 0;
    for (auto& f : script_->failures()) std::fprintf(stderr, "barnguard: script %s\n", f.c_str());
    return 3;
}

}  // namespace app
