/*
 * Parses and writes JSON through nlohmann::json, with the caller choosing how bad input is met.
 */
#include "engine/json_text.hpp"

namespace engine {

nlohmann::json parse_json(std::string_view text) { return nlohmann::json::parse(text); }

nlohmann::json parse_json_or_discarded(std::string_view text) { return nlohmann::json::parse(text, nullptr, false); }

std::string json_text(const nlohmann::json& value, int indent, BadUtf8 bad) {
    return value.dump(
        indent, ' ', false,
        bad == BadUtf8::replace ? nlohmann::json::error_handler_t::replace : nlohmann::json::error_handler_t::strict);
}

}  // namespace engine
