#include "scenes/ReplayOnShow.hpp"

#include "engine/animation.hpp"
#include "engine/world.hpp"

// Hooks run only while the object is shown: a gap in the frames seen means it was hidden between.
void ReplayOnShow::on_late_frame() {
    const uint64_t frame = world().time().frame;
    if (skeleton && (lastFrame_ == 0 || frame != lastFrame_ + 1)) skeleton->play(animation, false);
    lastFrame_ = frame;
}
