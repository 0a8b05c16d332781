#pragma once

namespace app {

// Reads the command line and runs the window or the headless game; returns the exit status.
int run_program(int argc, char** argv);

}  // namespace app
