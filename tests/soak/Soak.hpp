#pragma once
// A long headless run of the real game under random input, checked after every frame: every pooled
// object sits in exactly one of its two lists, no object's placement is NaN, the stage's gold moves
// only through GainGold (its "gold" events add up to it), and the stored "CASH" equals the front
// end's Cash.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace soak {

struct Figures;

struct Config {
    int stages = 500;                                 // stages to play through (entered and left)
    unsigned long long seed = 1;                      // the game's and the input's random numbers
    double stage_seconds = 420;                       // real seconds in a stage before the bot heads for the lobby
    double lobby_seconds = 60;                        // real seconds outside a stage before it heads for a stage
    std::string executable;                           // for finding the assets
    std::string settings;                             // the settings file (a fresh temporary one when empty)
    std::function<void(const Figures&)> after_stage;  // told after each stage, for progress
};

struct Figures {
    int stages = 0;
    long long frames = 0;
    double game_seconds = 0;  // simulated real time
    double wall_seconds = 0;
    int taps = 0, holds = 0, gold_commands = 0;
    int cleared = 0, failed = 0;             // "result" events
    int error_lines = 0;                     // error lines of the developer log
    std::vector<std::string> error_samples;  // the first few different ones
    std::vector<std::string> failures;       // broken rules, each with its frame
};

// Plays until `config.stages` stages have been played or a rule breaks; stops at the first
// broken rule (the figures then say where).
Figures run(const Config& config);

}  // namespace soak
