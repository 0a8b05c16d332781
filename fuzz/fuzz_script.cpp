// The headless runner's script reader takes any text: a good script parses, anything else is a
// usage error naming its line, never a crash.
#include <cstdint>
#include <string>

#include "app/Options.hpp"
#include "app/Script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto commands = app::parse_script(text, "fuzz");
        for (size_t i = 1; i < commands.size(); ++i)
            if (commands[i].at < commands[i - 1].at) __builtin_trap();
    } catch (const app::UsageError&) {
    }
    return 0;
}
