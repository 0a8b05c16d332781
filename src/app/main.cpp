/*
 * Passes the command line straight on and returns the result as exit code.
 */
#include "app/Program.hpp"

int main(int argc, char** argv) { return app::run_program(argc, argv); }
