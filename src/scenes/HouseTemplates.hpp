#pragma once
#include "engine/object_template.hpp"

namespace scenes {

struct HouseConfig;

// The template of a livestock house of one level: the root carries HouseMgr; its first child
// "House" is the solid, tagged body that wolves and ghosts touch; then the living and dead looks,
// the cry and gold effects, and the number plate. `layer` is the physics layer of the body.
engine::ObjectTemplate HouseTemplate(const HouseConfig& config, int layer);

}  // namespace scenes
