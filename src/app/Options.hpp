#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace app {

// A wrong command line or script line: the program prints it with the usage and exits with 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One `--set KEY=VALUE`: a whole number is stored as an int, anything else as text.
struct SettingOverride {
    std::string key;
    std::string value;
    bool is_int = false;
    int int_value = 0;
};

// What the command line asks for.
struct Options {
    bool headless = false;
    bool demo = false;
    bool autoplay = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    bool fullscreen = false;
    std::optional<unsigned long long> seed;
    std::optional<std::string> settings;  // a file path or ":memory:"
    std::vector<SettingOverride> overrides;
    std::optional<std::string> script;
    std::optional<double> seconds;
    std::optional<std::string> events;
    std::optional<std::string> state;
    std::optional<std::string> screenshot;
    std::optional<double> screenshot_at;
    std::optional<std::string> record;       // writes the run's recording here
    std::optional<std::string> replay;       // plays this recording back
    std::optional<int> fps;                  // the window's frame rate (default: the display's)
    std::optional<std::string> frame_stats;  // window runs: what the frames cost, written at the end
};

// Reads the arguments after the program name; throws UsageError naming the faulty one.
Options parse_options(const std::vector<std::string>& args);
std::string usage_text();

// Strict number readers shared by the command line and the script.
std::optional<double> parse_number(const std::string& s);
std::optional<long long> parse_whole(const std::string& s);

}  // namespace app
