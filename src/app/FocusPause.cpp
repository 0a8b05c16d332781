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
    // The escape follows from the focus change, which a recording holds already: a replay makes it
    // again, so the recorder does not hear it.
    auto* listener = world.input().listener();
    world.input().set_listener(nullptr);
    world.input().push_key("escape", true);
    world.input().push_key("escape", false);
    world.input().set_listener(listener);
}

}  // namespace app
