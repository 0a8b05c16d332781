#pragma once
#include <string>

#include "app/HeadlessRunner.hpp"

namespace app {

struct Options;

// Plays in a window with sound, as a player does; returns the exit status.
int run_window(const Options& options, const std::string& executable);

// The presentation's screenshot, for headless runs too.
ScreenshotFn screenshot_function();

}  // namespace app
