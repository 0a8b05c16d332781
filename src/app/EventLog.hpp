#pragma once
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {
class World;
}

namespace app {

// Collects the world's events and log lines, stamps them with the real time and frame, and hands
// them to the --events file and to any listener (the demo's summary, tests).
class EventLog {
public:
    using Listener = std::function<void(const nlohmann::json& event)>;

    // Attaches to the world's event and log sinks.
    explicit EventLog(engine::World& world);
    // Opens the JSON-lines file; throws std::runtime_error when it cannot be written.
    void open_file(const std::string& path);
    void add_listener(Listener l) { listeners_.push_back(std::move(l)); }
    void flush();

private:
    void record(std::string_view kind, const nlohmann::json& fields);

    engine::World& world_;
    std::ofstream file_;
    std::vector<Listener> listeners_;
};

}  // namespace app
