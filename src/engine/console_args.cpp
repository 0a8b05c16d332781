/*
 * Turns argument text into numbers, accepting it only if the whole text parses; whole clamps to
 * int's range, while number refuses what lies outside its limits.
 */
#include "engine/console_args.hpp"

#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace engine::console_args {

std::optional<int> whole(std::string_view text) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty() || digits.size() > 400) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    long long value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The magnitude is parsed without its sign, so INT_MAX + 1 must pass: "-2147483648" is a valid
    // int, while "2147483648" is clamped to INT_MAX below.
    if (ec == std::errc::result_out_of_range || value > INT_MAX + 1LL) return negative ? INT_MIN : INT_MAX;
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    const long long signed_value = negative ? -value : value;
    return static_cast<int>(signed_value < INT_MIN ? INT_MIN : signed_value > INT_MAX ? INT_MAX : signed_value);
}

std::optional<float> number(std::string_view text, float min, float max) {
    // from_chars reads "nan" and "inf" too; they are refused below, as is hex ("0x") which it does not read.
    double value = 0;
    std::string_view body = text;
    // from_chars accepts a leading minus but not a plus, so the plus is dropped first.
    if (!body.empty() && body.front() == '+') body.remove_prefix(1);
    if (body.empty()) return std::nullopt;
    auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
    // Parsing stops at the first character that does not fit, so "1.5x" is caught by the end
    // check.
    if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
    if (!std::isfinite(value) || value < min || value > max) return std::nullopt;
    return static_cast<float>(value);
}

}  // namespace engine::console_args
