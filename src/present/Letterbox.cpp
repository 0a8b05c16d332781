/*
 * Computes one scale and offset, from which both conversions between canvas and output work.
 */
#include "present/Letterbox.hpp"

#include <algorithm>

namespace present {

Letterbox::Letterbox(int output_width, int output_height) {
    // A zero size would make scale_ zero, and to_canvas() divides by it.
    float w = static_cast<float>(std::max(output_width, 1));
    float h = static_cast<float>(std::max(output_height, 1));
    scale_ = std::min(w / canvas_width, h / canvas_height);
    // An output of 1280 x 800 gives scale 1, left 0, top 40.
    left_ = (w - canvas_width * scale_) / 2;
    top_ = (h - canvas_height * scale_) / 2;
}

engine::vec2 Letterbox::to_pixels(engine::vec2 canvas) const {
    return {left_ + canvas.x * scale_, top_ + (canvas_height - canvas.y) * scale_};
}

engine::vec2 Letterbox::to_canvas(engine::vec2 pixels) const {
    return {(pixels.x - left_) / scale_, canvas_height - (pixels.y - top_) / scale_};
}

}  // namespace present
