#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The developer log: plain and error lines marking the game's decision points. Never shown to players.
class Log {
public:
    enum class Level { info, error };
    struct Line {
        Level level;
        std::string text;
    };
    using Sink = std::function<void(Level, std::string_view)>;

    void info(std::string_view text) { write(Level::info, text); }
    void error(std::string_view text) { write(Level::error, text); }
    void write(Level level, std::string_view text);

    // Sinks receive every line as it is written (events file, stderr with --verbose).
    void add_sink(Sink sink) { sinks_.push_back(std::move(sink)); }
    // Keeps every line in memory, for tests.
    void capture(bool on) { capturing_ = on; }
    const std::vector<Line>& captured() const { return captured_; }
    void clear_captured() { captured_.clear(); }
    bool contains(std::string_view text) const;

private:
    std::vector<Sink> sinks_;
    std::vector<Line> captured_;
    bool capturing_ = false;
};

}  // namespace engine
