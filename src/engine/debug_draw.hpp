#pragma once
#include <vector>

#include "engine/math.hpp"

namespace engine {

// The developer's overlay: lines that components draw for one frame while it is switched on (the
// console's "debug-lines on"). The window draws them over the world; nothing in play reads them,
// so components may skip the work that makes them while the overlay is off.
class DebugDraw {
public:
    struct Line {
        vec3 from, to;
        color tint;
    };

    bool on() const { return on_; }
    void set_on(bool on) {
        on_ = on;
        lines_.clear();
    }
    void line(vec3 from, vec3 to, color tint) {
        if (on_) lines_.push_back({from, to, tint});
    }
    const std::vector<Line>& lines() const { return lines_; }
    // Called as a frame begins: the lines are those of the frame being made.
    void begin_frame() { lines_.clear(); }

private:
    bool on_ = false;
    std::vector<Line> lines_;
};

}  // namespace engine
