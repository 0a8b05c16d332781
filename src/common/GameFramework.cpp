/*
 * Holds the single shared gameMgr pointer, which starts out null.
 */
#include "common/GameFramework.hpp"

InGameMgr* GameFramework::gameMgr = nullptr;
