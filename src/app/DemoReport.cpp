/*
 * Turns the stream of game events into lines of text and closes with a summary. Events arrive one
 * at a time in on_event, which picks a line by their kind and drops the kinds it does not know.
 * Some events print nothing and only update what later lines quote: the gold, the trees cut since
 * the last tax and the last mode of each wolf. The order of events therefore decides the numbers
 * shown.
 */
#include "app/DemoReport.hpp"

#include "app/autoplay/Autoplay.hpp"

namespace app {
namespace {

// A missing key and a value that is not a string both give an empty text.
std::string Text(const nlohmann::json& e, const char* key) {
    auto it = e.find(key);
    return it != e.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

// A negative stage_start_ means that no stage runs. With a start at 12.0, an event at 15.5 prints
// as 3.5 in the stage; outside a stage the full time is printed. The two widths keep the texts in
// one column.
void DemoReport::line(double t, const std::string& text) {
    if (stage_start_ >= 0) std::fprintf(out_, "[stage %5.1f s] %s\n", t - stage_start_, text.c_str());
    else std::fprintf(out_, "[%11.1f s] %s\n", t, text.c_str());
}

void DemoReport::on_event(const nlohmann::json& e) {
    const std::string kind = Text(e, "kind");
    const double t = e.value("t", 0.0);
    if (kind == "scene") {
        const std::string name = Text(e, "name");
        // Set before the line is printed, so the entry into the stage already reads 0.0, and the
        // scene that follows it is back on the full time.
        if (name == "InGame") stage_start_ = t;
        else if (stage_start_ >= 0 && name != "InGame") stage_start_ = -1;
        line(t, "scene " + name);
    } else if (kind == "gold") {
        gold_ = e.value("value", 0);
    } else if (kind == "sound" && Text(e, "clip") == "houseTax") {
        std::string text = "house tax: gold " + std::to_string(gold_);
        if (cuts_since_tax_ > 0) text += " (" + std::to_string(cuts_since_tax_) + " trees cut since the last tax)";
        cuts_since_tax_ = 0;
        line(t, text);
    } else if (kind == "alarm") {
        // Refused purchases are the bot's own fault and only clutter the account.
        if (Text(e, "type") != "donothave_money") line(t, "message: " + Text(e, "text"));
    } else if (kind == "wolf_mode") {
        on_wolf(t, e);
    } else if (kind == "autoplay") {
        on_bot(t, Text(e, "what"));
    } else if (kind == "result") {
        line(t, std::string(e.value("won", false) ? "STAGE CLEARED" : "STAGE LOST") + ", reward " +
                    std::to_string(e.value("reward", 0)) + " cash");
    } else if (kind == "log" && Text(e, "level") == "error") {
        line(t, "error: " + Text(e, "text"));
    }
}

void DemoReport::on_wolf(double t, const nlohmann::json& e) {
    const int index = e.value("index", 0);
    const std::string mode = Text(e, "mode");
    // Read before it is overwritten, because giving up a chase shows only in the change of mode. A
    // wolf heard of for the first time has an empty mode here.
    const std::string before = wolf_modes_[index];
    wolf_modes_[index] = mode;
    const std::string wolf = "wolf " + std::to_string(index + 1);
    if (mode == "PlayerTracking") line(t, wolf + " sees the farmer and chases him");
    else if (mode == "HouseTracking") line(t, wolf + " rushes at a house");
    else if (before == "PlayerTracking") line(t, wolf + " gives up the chase");
}

void DemoReport::on_bot(double t, const std::string& what) {
    // Cuts are only counted here; the next house tax line reports the sum and sets it back to
    // zero.
    if (what == "cuts a tree") {
        ++cuts_since_tax_;
        return;
    }
    line(t, "farmer " + what + " (gold " + std::to_string(gold_) + ")");
}

void DemoReport::finish(const nlohmann::json& state, const AutoplayResult* bot) {
    std::fprintf(out_, "demo ended in scene \"%s\" after %.1f s\n", Text(state, "scene").c_str(),
                 state.value("real_time", 0.0));
    if (!bot) return;
    if (!bot->ended) {
        std::fprintf(out_, "the stage did not end\n");
        return;
    }
    const StageLog& g = bot->log;
    std::fprintf(out_, "stage %d %s at second %d, reward %d cash\n", bot->stage, bot->won ? "won" : "lost",
                 bot->play_second, bot->reward);
    std::fprintf(out_,
                 "the farmer put up %d bee towers, built %d houses, cut %d trees, dropped %d traps and ran from "
                 "wolves %d times",
                 g.towers, g.houses, g.cuts, g.traps, g.flights);
    // A negative second means there is no purchase to tell of.
    if (g.key_second >= 0) std::fprintf(out_, "; he bought the key at second %d", g.key_second);
    std::fprintf(out_, "\n(%d taps and %d joystick drags)\n", bot->taps, bot->drags);
}

}  // namespace app
