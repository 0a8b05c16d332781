#pragma once
#include <memory>
#include <string>

#include "app/autoplay/FarmerBrain.hpp"
#include "app/autoplay/Finger.hpp"
#include "app/autoplay/Perception.hpp"

namespace engine {
class World;
}

namespace app {

// How the bot's game went.
struct AutoplayResult {
    bool ended = false;  // a stage ended (won or lost)
    bool won = false;
    int reward = 0;
    int stage = 0;
    int play_second = 0;  // the stage second at the end
    StageLog log;
    int taps = 0, drags = 0;
};

// The autoplay player. Before every frame it looks at the game (Perception), decides, and acts
// through a finger on the screen (Finger): it gets through the first-run panel, the tutorial and the
// lobby into the stage, plays the stage (FarmerBrain) and ends once the stage's result shows.
class Autoplay {
public:
    explicit Autoplay(engine::World& world);
    ~Autoplay();

    void before_frame(double real_time);
    bool finished() const { return finished_; }
    const AutoplayResult& result() const { return result_; }

private:
    void front_end(const Sight& s, double now);
    void stage(const Sight& s, double now);
    bool tap(const std::string& name, double now);

    engine::World& world_;
    Perception eyes_;
    Finger finger_;
    std::unique_ptr<FarmerBrain> brain_;
    AutoplayResult result_;
    bool in_stage_ = false;
    bool finished_ = false;
    double next_tap_ = 0;
    double ended_at_ = -1;
    double stage_from_ = 0;
};

}  // namespace app
