#pragma once
#include <functional>
#include <string>

namespace engine {

class SceneObject;

// A recipe for a tree of objects: instantiating it builds one more copy from its values.
struct ObjectTemplate {
    std::string name;
    std::function<void(SceneObject& root)> build;
};

}  // namespace engine
