#pragma once
#include <string>
#include <vector>

namespace app {

// The start-up check of the game's data, before the first scene: builds every scene once in a
// scratch world over these asset folders and throws engine::AssetError, listing every fault, when
// a scene logs an error while it is built (a missing sound clip, say), when a sprite that the
// scenes name has no picture that can be drawn, or when the English text table does not read.
// Without it such faults would show only as silence, a magenta box or "Localized text not found".
void check_assets(const std::vector<std::string>& roots);

}  // namespace app
