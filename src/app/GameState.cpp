#include "app/StateReport.hpp"

#include "engine/world.hpp"

namespace app {

// Filled in as the front end and the stage report their fields.
void describe_game(engine::World&, nlohmann::json&) {}

}  // namespace app
