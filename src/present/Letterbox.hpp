#pragma once
#include "engine/math.hpp"

namespace present {

// Where the 1280 x 720 canvas sits inside a window or image of any size: scaled to fit, centred,
// with bars on the two sides that are too long. Canvas points have their origin at the bottom left
// (y up); output pixels at the top left (y down).
class Letterbox {
public:
    static constexpr float canvas_width = 1280;
    static constexpr float canvas_height = 720;

    Letterbox(int output_width, int output_height);

    float scale() const { return scale_; }
    // The canvas area in output pixels.
    float left() const { return left_; }
    float top() const { return top_; }
    float width() const { return canvas_width * scale_; }
    float height() const { return canvas_height * scale_; }

    engine::vec2 to_pixels(engine::vec2 canvas) const;
    engine::vec2 to_canvas(engine::vec2 pixels) const;

private:
    float scale_ = 1, left_ = 0, top_ = 0;
};

}  // namespace present
