/*
 * Forwards each event straight to the sink, dropping it when none is set.
 */
#include "engine/events.hpp"

#include <nlohmann/json.hpp>

namespace engine {

void Events::emit(std::string_view kind, const nlohmann::json& fields) {
    if (sink_) sink_(kind, fields);
}

void Events::emit(std::string_view kind) {
    if (sink_) sink_(kind, nlohmann::json::object());
}

}  // namespace engine
