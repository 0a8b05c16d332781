#pragma once
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math.hpp"

namespace engine {

// Reads the values of one JSON object of an asset file and checks each as it reads it. Every
// complaint is an AssetError that names the file and the full key ("templates.json: key
// \"wolf.agent.speed\": expected a number of at least 0"), so a designer finds the value at once.
// Numbers must be finite, and whole numbers are checked against their bounds before they are
// narrowed (a number beyond 64 bits is held unsigned and would wrap).
class JsonReader {
public:
    // `key` is the object's own key ("" for the file's top level).
    JsonReader(const nlohmann::json& node, std::string key, std::string_view file);

    [[noreturn]] void fail(std::string_view sub, std::string_view what) const;
    const nlohmann::json& at(std::string_view k) const;
    JsonReader sub(std::string_view k) const;
    // The full key of a value of this object.
    std::string key_of(std::string_view k) const;
    const std::string& key() const { return key_; }
    std::string_view file() const { return file_; }

    float number(std::string_view k, float min = -1e9f) const;
    int integer(std::string_view k, int min, int max = 1000000000) const;
    bool flag(std::string_view k) const;
    std::string text(std::string_view k) const;
    std::vector<float> numbers(std::string_view k, size_t n) const;
    std::vector<std::string> texts(std::string_view k, size_t n) const;
    template <size_t N>
    std::array<int, N> integers(std::string_view k) const {
        const nlohmann::json& v = at(k);
        if (!v.is_array() || v.size() != N) fail(k, "expected a list of " + std::to_string(N) + " whole numbers");
        std::array<int, N> out{};
        for (size_t i = 0; i < N; ++i) {
            if (!whole_in(v[i], 0, 1000000000)) fail(k, "expected a list of whole numbers of 0 or more");
            out[i] = v[i].get<int>();
        }
        return out;
    }
    vec2 pair(std::string_view k) const;
    // Two numbers above 0.
    vec2 size(std::string_view k) const;
    // Four numbers from 0 to 1.
    color colour(std::string_view k) const;

private:
    static bool whole_in(const nlohmann::json& v, long long min, long long max);

    const nlohmann::json& node_;
    std::string key_;
    std::string_view file_;
};

}  // namespace engine
