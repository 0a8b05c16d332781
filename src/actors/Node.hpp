#pragma once

// One cell of FindPath's grid.
class Node {
public:
    Node(bool _isWall, int _x, int _y);

    bool isWall;
    Node* ParentNode = nullptr;
    int x;
    int y;
    int G = 0;
    int H = 0;

    int F() const { return G + H; }
};
