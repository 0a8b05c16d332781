/*
 * Keeps named commands in a map and runs a typed line by splitting it into words, looking up the
 * first and passing the rest to its handler.
 */
#include "engine/console.hpp"

#include <sstream>

namespace engine {

void Console::add(const std::string& name, Handler handler, const void* owner) {
    commands_[name] = Command{std::move(handler), owner};
}

void Console::remove_owned_by(const void* owner) {
    for (auto it = commands_.begin(); it != commands_.end();) {
        // Commands without an owner are never removed here, even when a null owner is passed.
        if (owner && it->second.owner == owner) it = commands_.erase(it);
        else ++it;
    }
}

std::string Console::run(const std::string& line) {
    // The listener hears the raw line before any check, so empty and unknown commands reach it
    // too.
    if (listener_) listener_(line);
    auto words = split(line);
    if (words.empty()) return "empty console command";
    auto it = commands_.find(words[0]);
    if (it == commands_.end()) return "unknown console command '" + words[0] + "'";
    words.erase(words.begin());
    // Copy: a handler may replace commands while it runs.
    Handler handler = it->second.handler;
    return handler(words);
}

std::vector<std::string> Console::names() const {
    std::vector<std::string> out;
    for (auto& [name, cmd] : commands_) out.push_back(name);
    return out;
}

// Splits on whitespace alone; quotes have no special meaning, so an argument cannot contain a
// space.
std::vector<std::string> Console::split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace engine
