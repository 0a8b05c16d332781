#pragma once
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

// Observable events of a run (scene changes, sounds, game events) for the --events file and tests.
// Only the declarations of the JSON library come with this header (it reaches almost every file
// through the world): a file that emits or reads the fields includes <nlohmann/json.hpp> itself.
class Events {
public:
    using Sink = std::function<void(std::string_view kind, const nlohmann::json& fields)>;
    void emit(std::string_view kind, const nlohmann::json& fields);
    // An event without fields (an empty object).
    void emit(std::string_view kind);
    void set_sink(Sink sink) { sink_ = std::move(sink); }
    bool enabled() const { return static_cast<bool>(sink_); }

private:
    Sink sink_;
};

}  // namespace engine
