#include "app/FocusPause.hpp"

#include "engine/input.hpp"
#include "engine/log.hpp"
#include "engine/world.hpp"

namespace app {

void FocusPause::before_frame(engine::World& world) {
    // A stage plays while its time runs; a paused or ended one (time scale 0) needs nothing.
    if (!pending_ || world.scenes().active_name() != "InGame" || world.time_scale() <= 0) return;
    pending_ = false;
    world.log().info("window: the focus went elsewhere; the stage pauses");
    world.input().push_key("escape", true);
    world.input().push_key("escape", false);
}

}  // namespace app
