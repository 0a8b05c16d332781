#pragma once
#include "engine/component.hpp"

class InGameMgr;

// Base of the game's components. `gameMgr` points to the running stage's controller while the
// stage scene is loaded, and is null otherwise.
class GameFramework : public engine::Component {
public:
    static InGameMgr* gameMgr;
};
