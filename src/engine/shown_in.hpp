#pragma once
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/component.hpp"

namespace engine {

// Marks an object kept across scene switches that is shown in some scenes only (the front end's
// lobby, never during a stage). Hidden in any other scene it needs nothing ready: drawing prepares
// the pictures of a hidden object, and of all below it, only in the scenes it can be shown in.
class ShownIn : public Component {
public:
    explicit ShownIn(std::vector<std::string> scenes) : scenes(std::move(scenes)) {}
    bool in(const std::string& scene) const { return std::find(scenes.begin(), scenes.end(), scene) != scenes.end(); }

    std::vector<std::string> scenes;
};

}  // namespace engine
