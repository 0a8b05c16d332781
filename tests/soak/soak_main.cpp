// barn_soak [--stages N] [--seed S] [--stage-seconds T] [--settings PATH] [--each]
// Plays N stages (default 500) of the real game headless under seeded random input and checks the
// game's rules after every frame (see Soak.hpp); --each reports every stage, else every 50th.
// Exit status 0 when every rule held.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Soak.hpp"
#include "app/GameSetup.hpp"

int main(int argc, char** argv) {
    soak::Config c;
    c.executable = app::executable_path(argv[0]);
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--each") {
            --i;
            continue;
        }
        if (a == "--stages") c.stages = std::atoi(v.c_str());
        else if (a == "--seed") c.seed = std::strtoull(v.c_str(), nullptr, 10);
        else if (a == "--stage-seconds") c.stage_seconds = std::atof(v.c_str());
        else if (a == "--settings") c.settings = v;
        else {
            std::fprintf(stderr,
                         "usage: barn_soak [--stages N] [--seed S] [--stage-seconds T] [--settings PATH] [--each]\n");
            return 2;
        }
    }
    bool each = false;
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--each") each = true;
    c.after_stage = [each](const soak::Figures& f) {
        if (each || f.stages % 50 == 0)
            std::printf("... %d stages, %lld frames, %.0f s\n", f.stages, f.frames, f.wall_seconds),
                std::fflush(stdout);
    };
    soak::Figures f = soak::run(c);
    std::printf(
        "soak, seed %llu: %d stages (%d cleared, %d failed), %lld frames, %.0f s of simulated time in %.1f s; "
        "%d taps, %d joystick moves, %d gold commands; %d error lines in the log\n",
        c.seed, f.stages, f.cleared, f.failed, f.frames, f.game_seconds, f.wall_seconds, f.taps, f.holds,
        f.gold_commands, f.error_lines);
    for (auto& line : f.error_samples) std::printf("error line: %s\n", line.c_str());
    for (auto& failure : f.failures) std::printf("broken rule: %s\n", failure.c_str());
    bool ok = f.failures.empty() && f.stages >= c.stages;
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}
