/*
 * Logs a missing graph but still starts the endless routine, which tests path on every pass and so
 * picks up one assigned later.
 */
#include "actors/PathUpdate.hpp"

#include "engine/world.hpp"

void PathUpdate::on_create() {
    if (!path) world().log().error("PathUpdate: no navigation graph to refresh");
    launch(UpdateMapColliders());
}

engine::Routine PathUpdate::UpdateMapColliders() {
    for (;;) {
        if (path) path->refresh(bound);
        co_await engine::wait_seconds(3);
    }
}
