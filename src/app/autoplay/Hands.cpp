/*
 * Paces the bot's taps and brings a wanted action to the main slot with at most one tap a call, so
 * callers ask again on later looks until they get true.
 */
#include "app/autoplay/Hands.hpp"

#include <nlohmann/json.hpp>

#include "app/autoplay/Finger.hpp"
#include "app/autoplay/Perception.hpp"
#include "engine/events.hpp"

namespace app {
namespace {

constexpr double kTapGap = 0.05;  // a finger needs a few frames between taps

}  // namespace

void Hands::note(const std::string& what) { events_.emit("autoplay", {{"what", what}}); }

bool Hands::tap(const std::string& name, double now) {
    if (now < next_tap_) return false;
    if (!finger_.tap(name)) return false;
    // Only a tap that found its button starts the gap; a failed one may be repeated at once.
    next_tap_ = now + kTapGap;
    return true;
}

bool Hands::choose_action(const Sight& s, ActionEnum a, double now) {
    if (s.main_action == a) return true;
    for (size_t k = 0; k < s.row.size(); ++k)
        if (s.row[k] == a) {
            // The slot number is part of the button's name: an action in row[2] taps
            // SwitchActionBtn:2. The change shows only in a later Sight, hence false.
            tap("SwitchActionBtn:" + std::to_string(k), now);
            return false;
        }
    return false;
}

}  // namespace app
