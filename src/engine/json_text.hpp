#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// JSON text in and out, in one place: the library's parser and writer are large templates, compiled
// here once instead of in every file that reads or writes a document.

// Throws nlohmann::json::parse_error, whose what() says where the text went wrong.
nlohmann::json parse_json(std::string_view text);
// A discarded value (is_discarded()) when the text is not valid JSON.
nlohmann::json parse_json_or_discarded(std::string_view text);

// What the text holds of a string that is not valid UTF-8: the document refused (a type_error, as the
// library does by default), or the broken bytes written as U+FFFD.
enum class BadUtf8 { refuse, replace };
// indent < 0: one line; otherwise that many spaces a level.
std::string json_text(const nlohmann::json& value, int indent = -1, BadUtf8 bad = BadUtf8::refuse);

}  // namespace engine
