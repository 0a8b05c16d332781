#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {

// The developer console: named commands that the game registers and a script or a key opens.
// A command answers with an empty string when it did its work, or with a message saying why not.
class Console {
public:
    using Handler = std::function<std::string(const std::vector<std::string>& args)>;

    // Registers (or replaces) a command; `owner` lets a scene remove its commands when it goes.
    void add(const std::string& name, Handler handler, const void* owner = nullptr);
    void remove_owned_by(const void* owner);
    bool has(const std::string& name) const { return commands_.count(name) != 0; }

    // Runs "name arg arg..."; the answer is empty on success.
    std::string run(const std::string& line);
    std::vector<std::string> names() const;
    // Hears every line run, before it runs (the replay recorder); empty removes it.
    void set_listener(std::function<void(const std::string& line)> l) { listener_ = std::move(l); }

    static std::vector<std::string> split(const std::string& line);

private:
    struct Command {
        Handler handler;
        const void* owner = nullptr;
    };
    std::map<std::string, Command> commands_;
    std::function<void(const std::string&)> listener_;
};

}  // namespace engine
