/*
 * Turns the members of one JSON object into plain C++ values, and throws an AssetError at the
 * first that does not fit. A getter finds its member through at() and tests the JSON type before
 * converting, so a wrong type ends in fail() with the key named, not in the library's own type
 * error. A reader copies neither the document nor the file name: both must outlive it and the
 * readers that sub() makes from it.
 */
#include "engine/json_reader.hpp"

#include <cmath>

#include "engine/asset_error.hpp"

namespace engine {

using nlohmann::json;

JsonReader::JsonReader(const json& node, std::string key, std::string_view file)
    : node_(node), key_(std::move(key)), file_(file) {
    // Comes after the members are set, because fail() builds its message from key_ and file_. The
    // empty sub-key makes it name this object itself.
    if (!node_.is_object()) fail("", "expected an object");
}

// Joins with a dot: key_ "wolf" and k "speed" give "wolf.speed". At the top level key_ is empty
// and k stands alone, without a leading dot.
std::string JsonReader::key_of(std::string_view k) const {
    if (k.empty()) return key_;
    return key_.empty() ? std::string(k) : key_ + "." + std::string(k);
}

void JsonReader::fail(std::string_view sub, std::string_view what) const {
    const std::string key = key_of(sub);
    if (key.empty()) throw AssetError(std::string(file_) + ": " + std::string(what));
    throw AssetError(std::string(file_) + ": key \"" + key + "\": " + std::string(what));
}

const json& JsonReader::at(std::string_view k) const {
    auto it = node_.find(k);
    if (it == node_.end()) fail(k, "missing");
    return *it;
}

JsonReader JsonReader::sub(std::string_view k) const { return JsonReader(at(k), key_of(k), file_); }

// Unsigned values are compared as unsigned first: 18446744073709551615 read as a long long would
// be -1 and pass a range of -5 to 10. A number written as 3.0 is held as a float and is refused.
bool JsonReader::whole_in(const json& v, long long min, long long max) {
    if (!v.is_number_integer()) return false;
    if (v.is_number_unsigned()) {
        const unsigned long long u = v.get<unsigned long long>();
        return (min <= 0 || u >= static_cast<unsigned long long>(min)) && u <= static_cast<unsigned long long>(max);
    }
    return v.get<long long>() >= min && v.get<long long>() <= max;
}

float JsonReader::number(std::string_view k, float min) const {
    const json& v = at(k);
    if (!v.is_number()) fail(k, "expected a number");
    const float f = v.get<float>();
    // A number too large for a float arrives as infinity, which no rule of play can use.
    if (!std::isfinite(f)) fail(k, "expected a number that fits a float");
    if (f < min) fail(k, "expected a number of at least " + std::to_string(min));
    return f;
}

int JsonReader::integer(std::string_view k, int min, int max) const {
    const json& v = at(k);
    if (!whole_in(v, min, max))
        fail(k, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    return v.get<int>();
}

bool JsonReader::flag(std::string_view k) const {
    const json& v = at(k);
    if (!v.is_boolean()) fail(k, "expected true or false");
    return v.get<bool>();
}

std::string JsonReader::text(std::string_view k) const {
    const json& v = at(k);
    if (!v.is_string() || v.get<std::string>().empty()) fail(k, "expected a non-empty text");
    return v.get<std::string>();
}

// The length must be exactly n, which is what lets pair() index the result without a check.
std::vector<float> JsonReader::numbers(std::string_view k, size_t n) const {
    const json& v = at(k);
    const std::string expected = "expected a list of " + std::to_string(n) + " numbers";
    if (!v.is_array() || v.size() != n) fail(k, expected);
    std::vector<float> out;
    for (const auto& e : v) {
        if (!e.is_number() || !std::isfinite(e.get<float>())) fail(k, expected);
        out.push_back(e.get<float>());
    }
    return out;
}

std::vector<std::string> JsonReader::texts(std::string_view k, size_t n) const {
    const json& v = at(k);
    if (!v.is_array() || v.size() != n) fail(k, "expected a list of " + std::to_string(n) + " texts");
    std::vector<std::string> out;
    for (const auto& e : v) {
        if (!e.is_string() || e.get<std::string>().empty()) fail(k, "expected a list of non-empty texts");
        out.push_back(e.get<std::string>());
    }
    return out;
}

vec2 JsonReader::pair(std::string_view k) const {
    auto v = numbers(k, 2);
    return {v[0], v[1]};
}

vec2 JsonReader::size(std::string_view k) const {
    const json& v = at(k);
    // Tested after narrowing to float: 1e-50 becomes 0 and is refused like a written 0. The array
    // and number tests stand first so that the conversions after them cannot throw.
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() || !(v[0].get<float>() > 0) ||
        !(v[1].get<float>() > 0) || !std::isfinite(v[0].get<float>()) || !std::isfinite(v[1].get<float>()))
        fail(k, "expected a size [width, height] of positive numbers");
    return {v[0].get<float>(), v[1].get<float>()};
}

color JsonReader::colour(std::string_view k) const {
    const json& v = at(k);
    const char* expected = "expected a colour [r, g, b, a] of numbers from 0 to 1";
    if (!v.is_array() || v.size() != 4) fail(k, expected);
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
        // Compared as double, before narrowing: 1.00000001 would round to 1.0f and slip through as
        // a float.
        if (!v[i].is_number() || v[i].get<double>() < 0 || v[i].get<double>() > 1) fail(k, expected);
        c[i] = v[i].get<float>();
    }
    return {c[0], c[1], c[2], c[3]};
}

}  // namespace engine
