#pragma once
#include <optional>
#include <string>

#include "app/HeadlessRunner.hpp"

namespace app {

struct Options;
struct Recording;

// Plays in a window with sound, as a player does, recording the session (to --record FILE, else
// to the data folder's last-session replay); with a recording, plays it back to watch. Returns the
// exit status.
int run_window(const Options& options, const std::string& executable, std::optional<Recording> replay);

// The presentation's screenshot, for headless runs too.
ScreenshotFn screenshot_function();

}  // namespace app
