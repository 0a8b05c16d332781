// The headless runner's script reader and the replay's recording reader take any text: a good
// script or recording reads, anything else is a usage error naming its line, never a crash.
#include <cstdint>
#include <string>

#include "app/Options.hpp"
#include "app/Script.hpp"
#include "app/replay/Recording.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto commands = app::parse_script(text, "fuzz");
        for (size_t i = 1; i < commands.size(); ++i)
            if (commands[i].at < commands[i - 1].at) __builtin_trap();
    } catch (const app::UsageError&) {
    }
    try {
        app::Recording r = app::read_recording(text, "fuzz");
        for (size_t i = 1; i < r.frames.size(); ++i)
            if (r.frames[i].number <= r.frames[i - 1].number) __builtin_trap();
        if (!r.frames.empty() && r.frames.back().number > r.frame_count) __builtin_trap();
    } catch (const app::UsageError&) {
    }
    return 0;
}
