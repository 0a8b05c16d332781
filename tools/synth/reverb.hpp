#pragma once
#include <cstddef>
#include <vector>

namespace synth {

class Track;

// A small mono room (eight damped combs into four all-passes). `room` 0..1 sets the length of the
// tail, `damp` 0..1 how quickly its highs die away.
class Reverb {
public:
    Reverb(double room, double damp);
    double process(double x);

private:
    struct Line {
        std::vector<double> buf;
        std::size_t pos = 0;
        double store = 0.0;
    };
    std::vector<Line> combs_;
    std::vector<Line> allpasses_;
    double feedback_;
    double damp_;
};

// Adds the room's answer to the whole track (extending it by `tail_seconds`).
void add_reverb(Track& track, double wet, double room, double damp, double tail_seconds = 2.0);
// Adds repeats every `delay` seconds, each `feedback` times the previous one, high-cut a little.
void add_echo(Track& track, double delay, double feedback, double wet, int repeats = 6);

}  // namespace synth
