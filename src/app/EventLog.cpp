/*
 * Merges the world's events and its log lines into one stream of stamped JSON objects, written to
 * the file if one is open and then passed to the listeners in the order they were added.
 */
#include "app/EventLog.hpp"

#include <stdexcept>

#include "engine/json_text.hpp"
#include "engine/world.hpp"

namespace app {

// Both sinks hold `this`, so the log must outlive anything the world still sends.
EventLog::EventLog(engine::World& world) : world_(world) {
    world_.events().set_sink([this](std::string_view kind, const nlohmann::json& f) { record(kind, f); });
    world_.log().add_sink([this](engine::Log::Level level, std::string_view text) {
        record("log", {{"level", level == engine::Log::Level::error ? "error" : "info"}, {"text", text}});
    });
}

void EventLog::open_file(const std::string& path) {
    file_.open(path, std::ios::out | std::ios::trunc);
    if (!file_) throw std::runtime_error("cannot write the events file " + path);
}

void EventLog::record(std::string_view kind, const nlohmann::json& fields) {
    nlohmann::json e = {{"t", world_.time().real_time}, {"frame", world_.time().frame}, {"kind", kind}};
    // Copied after the stamps, so a field named "t", "frame" or "kind" would replace them.
    if (fields.is_object())
        for (auto& [k, v] : fields.items()) e[k] = v;
    if (file_.is_open()) file_ << engine::json_text(e, -1, engine::BadUtf8::replace) << '\n';
    for (auto& l : listeners_) l(e);
}

void EventLog::flush() {
    if (file_.is_open()) file_.flush();
}

}  // namespace app
