#pragma once
#include "engine/component.hpp"

class EffectMusicMgr;
class InGameMgr;

// Base of the game's components. `gameMgr` points to the running stage's controller while the
// stage scene is loaded, and is null otherwise.
class GameFramework : public engine::Component {
public:
    static InGameMgr* gameMgr;

    // The game's sound as a stage's actor reaches it: the front end's sound manager and the player's
    // effect switch. Without a running stage or its front end there is no music and effects are off.
    struct StageSound {
        EffectMusicMgr* music = nullptr;
        bool effectsOn = false;
    };
    // The stage defines it (stage/InGameMgr.cpp), since only the stage holds the way to the front
    // end; actors, wolves and the roulette never walk gameMgr->mainCtr->musicMgr themselves.
    static StageSound Sound();
};
