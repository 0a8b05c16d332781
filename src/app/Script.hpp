#pragma once
#include <string>
#include <vector>

namespace app {

// One line of a timed input script: `<real seconds> <verb> <arguments>`.
struct ScriptCommand {
    double at = 0;
    std::string verb;
    std::vector<std::string> args;
    std::string rest;  // the arguments as written (the console command)
    int line = 0;
};

// Reads a whole script; lines run in time order, equal times in file order. `#` starts a comment.
// A malformed line throws UsageError naming the source and line.
std::vector<ScriptCommand> parse_script(const std::string& text, const std::string& source);

}  // namespace app
