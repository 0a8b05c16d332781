#pragma once
#include <string>
#include <vector>

#include "common/GameFramework.hpp"
#include "engine/routine.hpp"

namespace engine {
class DestinationSetter;
class PathAgent;
class SceneObject;
struct Collision;
}  // namespace engine

// A ghost walks the planned paths to the house it is sent to and wrecks every house it touches.
// No stage event sends one; the developer console's "ghost H" does.
class GhostMgr : public GameFramework {
public:
    engine::DestinationSetter* target = nullptr;
    engine::PathAgent* path = nullptr;
    engine::RoutineHandle routine;

    ~GhostMgr() override;
    void on_create() override;
    void on_area_enter(const engine::Collision& c) override;

    void SeekHouse(engine::SceneObject* transform);
    engine::Routine GhostDirection();

    // The console's "ghost H [X Y]": places this ghost (at X Y, else at track spot 1) and sends it
    // to the H-th placed house, counting level 1 first. Empty answer on success.
    std::string SendFromConsole(const std::vector<std::string>& args);

private:
    bool registered = false;
};
