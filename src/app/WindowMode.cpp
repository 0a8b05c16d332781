#include "app/WindowMode.hpp"

#include <cstdio>

#include "app/Options.hpp"

namespace app {

// The window run arrives with the presentation layer.
int run_window(const Options&, const std::string&) {
    std::fprintf(stderr, "barnguard: the window run is not built yet; use --headless\n");
    return 1;
}

ScreenshotFn screenshot_function() { return {}; }

}  // namespace app
