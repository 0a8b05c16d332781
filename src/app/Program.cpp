#include "app/Program.hpp"

#include <cstdio>

namespace app {

int run_program(int, char**) {
    std::puts("barnguard");
    return 0;
}

}  // namespace app
