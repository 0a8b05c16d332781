#include "app/RunSession.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "app/Options.hpp"
#include "app/Script.hpp"
#include "app/StateReport.hpp"

namespace app {
namespace {

// A folder or a file that fails to read must not pass for an empty script.
std::string read_script(const std::string& path) {
    auto fault = [&](const std::string& what) { return UsageError("cannot read the script file " + path + ": " + what); };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw fault(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw fault("it is a folder");
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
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
    out << state_report(world).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace

RunSession::RunSession(const Options& options) : options_(options) {
    if (options.verbose)
        world_.log().add_sink([](engine::Log::Level level, std::string_view text) {
            std::fprintf(stderr, "%s%.*s\n", level == engine::Log::Level::error ? "error: " : "",
                         static_cast<int>(text.size()), text.data());
        });
    if (options.events) events_.open_file(*options.events);
    if (options.script)
        script_ = std::make_unique<ScriptDriver>(world_, parse_script(read_script(*options.script), *options.script),
                                                 *options.script, &focus_);
}

int RunSession::finish() {
    events_.flush();
    if (options_.state) write_state(world_, *options_.state);
    if (!script_ || script_->failures().empty()) return 0;
    for (auto& f : script_->failures()) std::fprintf(stderr, "barnguard: script %s\n", f.c_str());
    return 3;
}

}  // namespace app
