/*
 * Sets a cell's wall flag and position; costs and parent keep their defaults.
 */
#include "actors/Node.hpp"

Node::Node(bool _isWall, int _x, int _y) : isWall(_isWall), x(_x), y(_y) {}
