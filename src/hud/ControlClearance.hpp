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

    // The rects of those of `controls` (all of one world) that are shown, as they are now.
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
        bool current = false;  // shown and its rect good at the last rects()
    };
    static bool up_to_date(const Control& c, bool unmoved);
    // Whether none of the controls and their parents moved or changed parent since the last
    // rects(): the controls share their parents, so each is asked once rather than once a control.
    bool unmoved_since_last(const std::vector<engine::Widget*>& controls) const;
    void list_family(const std::vector<engine::Widget*>& controls);
    // Whether a control shown at the last rects() has been resized or re-pivoted since.
    bool resized_since_last() const;
    std::vector<Control> controls_;
    std::vector<engine::rect> shown_;
    // The controls' objects and their parents, deepest first as they were listed: a parent left
    // behind by a move is never asked, for the child that moved away is asked first.
    std::vector<const engine::SceneObject*> family_;
    std::vector<const engine::Widget*> family_of_;  // the controls it was listed for
    uint64_t family_at_ = 0;                        // the transform clock at the last rects()
    bool family_known_ = false;
    uint64_t shown_at_ = 0;  // the world's count of objects shown or hidden at the last rects()
};
