/*
 * Feeds a recorded run back into a world, one frame at a time. For a frame that has an entry,
 * before_frame replays its input and moves next_ past it; the world's frame hook then looks back
 * at that entry for the frame's length. Both work out the frame number as the world's count plus
 * one, so before_frame has to run first, with the count unchanged between them. load_replay and
 * apply_replay_options prepare the recording and the options beforehand.
 */
#include "app/replay/ReplayDriver.hpp"

#include <fstream>
#include <sstream>

#include "app/FocusPause.hpp"
#include "app/ScriptDriver.hpp"
#include "engine/console.hpp"
#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/scripted_ads.hpp"
#include "engine/world.hpp"

namespace app {

ReplayDriver::ReplayDriver(engine::World& world, Recording recording, FocusPause* focus)
    : world_(world), recording_(std::move(recording)), focus_(focus) {
    world_.set_frame_hook([this](double& real_delta) {
        uint64_t n = world_.time().frame + 1;
        // Frames without an entry keep the previous delta_. With entries for frames 1 and 4,
        // frames 2 and 3 run at frame 1's length.
        if (next_ > 0 && recording_.frames[next_ - 1].number == n) delta_ = recording_.frames[next_ - 1].delta;
        real_delta = delta_;
    });
}

// The hook captures this, so it must not outlive the driver.
ReplayDriver::~ReplayDriver() { world_.set_frame_hook(nullptr); }

bool ReplayDriver::finished() const { return world_.time().frame >= recording_.frame_count; }

// True one frame earlier than finished(): with 100 frames, once 99 have run.
bool ReplayDriver::at_last_frame() const { return world_.time().frame + 1 >= recording_.frame_count; }

void ReplayDriver::before_frame() {
    uint64_t n = world_.time().frame + 1;
    // The match is exact, so before_frame is needed for every frame: an entry passed over would
    // hold next_ there and no later input would run.
    if (next_ >= recording_.frames.size() || recording_.frames[next_].number != n) return;
    for (auto& c : recording_.frames[next_].input) run(c);
    ++next_;  // the frame hook reads its length
}

void ReplayDriver::run(const ScriptCommand& c) {
    if (c.verb == "pointer") {
        world_.input().push_pointer(recorded_pointer(c));
    } else if (c.verb == "key") {
        world_.input().push_key(decode_word(c.args[0]), c.args[1] == "down");
    } else if (c.verb == "axis") {
        world_.input().set_move_axis(recorded_axis(c));
    } else if (c.verb == "focus") {
        if (focus_) c.args[0] == "lost" ? focus_->lost() : focus_->gained();
    } else if (c.verb == "console") {
        // A refused command was refused in the recorded run too; the game is the same either way.
        world_.console().run(c.rest);
    } else if (c.verb == "ad") {
        // Only the scripted service can be told its answers; with any other, the line does
        // nothing.
        auto* ads = dynamic_cast<engine::ScriptedAdService*>(&world_.ads());
        if (!ads) return;
        using Answer = engine::ScriptedAdService::Answer;
        const std::string& a = c.args[0];
        if (a == "ready" || a == "unready") ads->set_ready(a == "ready");
        else ads->set_answer(a == "finished" ? Answer::finished : a == "skipped" ? Answer::skipped : Answer::failed);
    }
}

void apply_replay_options(Options& o, const Recording& r) {
    auto refuse = [](const char* option, const char* why) {
        throw UsageError(std::string("option ") + option + " cannot go with --replay: " + why);
    };
    // The refusals come before the assignments below, which fill the same fields; a second call on
    // the same options would therefore be refused.
    if (o.seed) refuse("--seed", "the recording brings its seed");
    if (!o.overrides.empty()) refuse("--set", "the recording brings its settings");
    if (o.settings) refuse("--settings", "a replay plays on the recorded settings and keeps nothing");
    if (o.script) refuse("--script", "the recording is the input");
    if (o.record) refuse("--record", "the recording is already made");
    if (o.autoplay || o.demo) refuse(o.demo ? "--demo" : "--autoplay", "the recording is the input");
    o.seed = r.seed;
    o.settings = ":memory:";
    o.overrides = r.settings;
}

Recording load_replay(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RecordingError("cannot read the recording " + path);
    std::ostringstream text;
    text << in.rdbuf();
    Recording r = read_recording(text.str(), path);
    check_versions(r, path);
    return r;
}

}  // namespace app
