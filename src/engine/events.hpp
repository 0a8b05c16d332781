#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Observable events of a run (scene changes, sounds, game events) for the --events file and tests.
class Events {
public:
    using Sink = std::function<void(std::string_view kind, const nlohmann::json& fields)>;
    void emit(std::string_view kind, nlohmann::json fields = nlohmann::json::object()) {
        if (sink_) sink_(kind, fields);
    }
    void set_sink(Sink sink) { sink_ = std::move(sink); }
    bool enabled() const { return static_cast<bool>(sink_); }

private:
    Sink sink_;
};

}  // namespace engine
