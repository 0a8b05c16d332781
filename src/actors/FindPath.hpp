#pragma once
#include <optional>
#include <vector>

#include "actors/Node.hpp"
#include "common/GameFramework.hpp"
#include "engine/math.hpp"

namespace engine {
class TileMap;
}

// A small A* over the stage's tree and obstacle tile maps. Nothing in the stage asks it for paths
// (wolves and ghosts walk with their path agents); it is a tool that a caller initialises first.
// Its open and closed lists are plain lists scanned whole, which suits one stage's map.
class FindPath : public GameFramework {
public:
    std::vector<Node*> FinalNodeList;
    bool allowDiagonal = false;
    bool dontCrossCorner = false;
    engine::TileMap* tilemap = nullptr;       // converts world positions to cells and back
    engine::TileMap* TreeTile = nullptr;      // its cell bounds fix the grid; a tree blocks its cell
    engine::TileMap* ColliderTile = nullptr;  // any tile blocks its cell
    int sizeX = 0;
    int sizeY = 0;
    std::vector<std::vector<Node>> NodeArray;  // [sizeX][sizeY]
    Node* StartNode = nullptr;
    Node* TargetNode = nullptr;
    Node* CurNode = nullptr;
    std::vector<Node*> OpenList;
    std::vector<Node*> ClosedList;

    // Takes a snapshot of the maps as the grid; later map changes need another Initialize.
    void Initialize();
    // World positions from the start cell to the target cell, or none when there is no path.
    std::optional<std::vector<engine::vec3>> PathFinding(engine::vec3 startPos, engine::vec3 endPos);
    bool GetIfIsWall(int x, int y);
    void OpenListAdd(int checkX, int checkY);

private:
    bool OnGrid(engine::vec3i cell) const;
};
