/*
 * Hands each line to the sinks in the order they were added, after storing a copy if capturing is
 * on.
 */
#include "engine/log.hpp"

namespace engine {

void Log::write(Level level, std::string_view text) {
    if (capturing_) captured_.push_back({level, std::string(text)});
    for (auto& sink : sinks_) sink(level, text);
}

// Finds part of a line too, among captured lines only.
bool Log::contains(std::string_view text) const {
    for (const auto& line : captured_)
        if (line.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace engine
