#pragma once
#include <optional>
#include <string_view>

namespace engine {

// The one reader of developer-console arguments: a command typed or scripted is input like any
// other, and must never take a value the game cannot hold.
namespace console_args {

// A whole number written in decimal (an optional sign, digits only); one beyond int's range reads
// as the nearest end of it, as cash and gold saturate.
std::optional<int> whole(std::string_view text);
// A finite decimal number from `min` to `max`; nan, infinities and anything outside are refused.
std::optional<float> number(std::string_view text, float min, float max);

}  // namespace console_args
}  // namespace engine
