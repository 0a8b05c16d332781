/*
 * Writes the image's alpha each frame from a sine of real time, mapped from -1..1 to low..high.
 */
#include "hud/EdgePulse.hpp"

#include <cmath>

#include "engine/widgets.hpp"
#include "engine/world.hpp"

void EdgePulse::on_frame() {
    if (!image) return;
    const double t = world().time().real_time;
    const float beat = 0.5f + 0.5f * static_cast<float>(std::sin(t * 4 * 3.14159265358979));
    image->tint.a = low + (high - low) * beat;
}
