#pragma once
#include <cstdint>
#include <vector>

#include "engine/math.hpp"

namespace engine {
class Widget;
}

// Where the off-screen markers may sit: the controls' rects, kept until a control moves, resizes or
// is shown or hidden, and the first free point on a marker's way from the edge toward the centre.
class ControlClearance {
public:
    // How many points the way from the wanted spot to the centre is tried at (both ends included).
    static constexpr int kSteps = 48;

    // The rects of those of `controls` that are shown, as they are now.
    const std::vector<engine::rect>& rects(const std::vector<engine::Widget*>& controls);
    // The rects as the last rects() found them.
    const std::vector<engine::rect>& last_rects() const { return shown_; }
    // `at` itself, or the first of the kSteps + 1 evenly spaced points from it toward `centre` at
    // which a `size` rect centred there covers none of `controls`; `at` when every point is covered.
    static engine::vec2 ClearSpot(engine::vec2 at, engine::vec2 size, engine::vec2 centre,
                                  const std::vector<engine::rect>& controls);

private:
    struct Control {
        const engine::Widget* widget = nullptr;
        engine::rect rect;
        engine::vec2 size{}, pivot{};
        uint64_t placed_at = 0;  // the transform clock when rect was found
        bool known = false;
    };
    static bool up_to_date(const Control& c);
    std::vector<Control> controls_;
    std::vector<engine::rect> shown_;
};
