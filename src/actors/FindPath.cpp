/*
 * Searches a grid of nodes for a walkable route. Initialize copies the tile maps into NodeArray
 * and has to run before PathFinding, which closes one open node after another and lets OpenListAdd
 * offer its neighbours. Once the target is closed, the ParentNode links are followed back to the
 * start. The lists and the start, target and current pointers all point into NodeArray, so a
 * rebuild of the grid drops them too.
 */
#include "actors/FindPath.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/tile_map.hpp"
#include "engine/world.hpp"

namespace {

std::string Format(engine::vec3 v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
    return buf;
}

bool Contains(const std::vector<Node*>& list, const Node* n) {
    return std::find(list.begin(), list.end(), n) != list.end();
}

}  // namespace

void FindPath::Initialize() {
    // Both options go back to false here, so a caller who wants them sets them after Initialize.
    allowDiagonal = false;
    dontCrossCorner = false;
    FinalNodeList.clear();
    OpenList.clear();
    ClosedList.clear();
    StartNode = TargetNode = CurNode = nullptr;
    NodeArray.clear();
    // If the tree map is missing, the sizes stay 0: PathFinding then refuses to run and
    // GetIfIsWall answers true everywhere.
    sizeX = sizeY = 0;
    if (!TreeTile) {
        world().log().error("FindPath: no tree tile map to build the grid from");
        return;
    }
    engine::BoundsInt bounds = TreeTile->cell_bounds();
    std::vector<const engine::Tile*> block;
    // The block is read row by row as i + j * sizeX: in a map 10 cells wide, offset (3, 2) is
    // entry 23. Without a collider map it stays empty and only trees make walls.
    if (ColliderTile) block = ColliderTile->get_block(bounds);
    sizeX = bounds.size.x;
    sizeY = bounds.size.y;
    NodeArray.resize(sizeX);
    for (int i = 0; i < sizeX; ++i) {
        NodeArray[i].reserve(sizeY);
        for (int j = 0; j < sizeY; ++j) {
            // The tree test reads cell (i, j) itself, the obstacle test the cell at offset (i, j)
            // from the bounds' origin: the two agree for a map that begins at cell (0, 0).
            bool isWall = TreeTile->has_tile({i, j, 0}) || (!block.empty() && block[i + j * sizeX] != nullptr);
            NodeArray[i].emplace_back(isWall, i, j);
        }
    }
}

bool FindPath::OnGrid(engine::vec3i c) const { return c.x >= 0 && c.y >= 0 && c.x < sizeX && c.y < sizeY; }

bool FindPath::GetIfIsWall(int x, int y) {
    if (!OnGrid({x, y, 0})) return true;  // off the grid nothing can be walked
    return NodeArray[x][y].isWall;
}

std::optional<std::vector<engine::vec3>> FindPath::PathFinding(engine::vec3 startPos, engine::vec3 endPos) {
    if (!tilemap || sizeX == 0 || sizeY == 0) {
        world().log().error("FindPath: PathFinding before Initialize");
        return std::nullopt;
    }
    engine::vec3i startCell = tilemap->world_to_cell(startPos);
    engine::vec3i targetCell = tilemap->world_to_cell(endPos);
    if (!OnGrid(startCell) || !OnGrid(targetCell)) {
        world().log().error("FindPath: a position off the grid");
        return std::nullopt;
    }
    // Neither end is tested for a wall. A blocked start is still expanded, but a blocked target is
    // never opened, so unless it is also the start the search ends without a path.
    StartNode = &NodeArray[startCell.x][startCell.y];
    TargetNode = &NodeArray[targetCell.x][targetCell.y];

    // G and ParentNode may be left from an earlier search. OpenListAdd overwrites both for a node
    // that isn't open yet, and a leftover G at the start shifts all costs equally.
    OpenList = {StartNode};
    ClosedList.clear();
    FinalNodeList.clear();

    while (!OpenList.empty()) {
        // The first entry, replaced only by a later one with F not larger AND H smaller.
        CurNode = OpenList[0];
        for (size_t i = 1; i < OpenList.size(); ++i)
            if (OpenList[i]->F() <= CurNode->F() && OpenList[i]->H < CurNode->H) CurNode = OpenList[i];

        OpenList.erase(std::find(OpenList.begin(), OpenList.end(), CurNode));
        ClosedList.push_back(CurNode);

        if (CurNode == TargetNode) {
            // The links run from target to start, hence the reversal below. When both are the same
            // cell, the list holds just that one.
            for (Node* n = TargetNode; n != StartNode && n; n = n->ParentNode) FinalNodeList.push_back(n);
            FinalNodeList.push_back(StartNode);
            std::reverse(FinalNodeList.begin(), FinalNodeList.end());

            std::vector<engine::vec3> result;
            for (size_t i = 0; i < FinalNodeList.size(); ++i) {
                const Node* n = FinalNodeList[i];
                engine::vec3 pos = tilemap->cell_to_world({n->x + 1, n->y + 1, 0});
                result.push_back(pos);
                world().log().info(std::to_string(i) + "번째는 " + std::to_string(n->x + 1) + ", " +
                                   std::to_string(n->y + 1) + " -->" + Format(pos));
            }
            return result;
        }

        if (allowDiagonal) {
            OpenListAdd(CurNode->x + 1, CurNode->y + 1);
            OpenListAdd(CurNode->x - 1, CurNode->y + 1);
            OpenListAdd(CurNode->x - 1, CurNode->y - 1);
            OpenListAdd(CurNode->x + 1, CurNode->y - 1);
        }
        // Order matters between equals: the scan above keeps the earlier entry unless a later one
        // has a smaller H.
        OpenListAdd(CurNode->x, CurNode->y + 1);
        OpenListAdd(CurNode->x + 1, CurNode->y);
        OpenListAdd(CurNode->x, CurNode->y - 1);
        OpenListAdd(CurNode->x - 1, CurNode->y);
    }
    world().log().info("최단경로업슴..");
    return std::nullopt;
}

// Needs CurNode and TargetNode set, since the cost, the estimate and the parent link are taken
// from them.
void FindPath::OpenListAdd(int checkX, int checkY) {
    if (checkX < 0 || checkY < 0 || checkX >= sizeX || checkY >= sizeY) return;
    Node* n = &NodeArray[checkX][checkY];
    if (n->isWall || Contains(ClosedList, n)) return;
    // No squeezing between two blocked corners.
    if (allowDiagonal && NodeArray[CurNode->x][checkY].isWall && NodeArray[checkX][CurNode->y].isWall) return;
    // No cutting a corner.
    if (dontCrossCorner && (NodeArray[CurNode->x][checkY].isWall || NodeArray[checkX][CurNode->y].isWall)) return;

    // A straight step costs 10 and a diagonal one 14, close to ten times the square root of 2, so
    // integers suffice.
    int g = CurNode->G + (CurNode->x == checkX || CurNode->y == checkY ? 10 : 14);
    if (g < n->G || !Contains(OpenList, n)) {
        n->G = g;
        // The estimate counts straight steps: a target 3 cells across and 2 up gives 50.
        n->H = (std::abs(n->x - TargetNode->x) + std::abs(n->y - TargetNode->y)) * 10;
        n->ParentNode = CurNode;
        OpenList.push_back(n);
    }
}
