#pragma once
#include "engine/component.hpp"

class InGameMgr;
class InGameUIMgr;

// The keyboard and gamepad of a stage: Space (A) acts, Tab (right shoulder) makes the next action
// the main one, 1 to 4 choose the level; Esc (B, Start) closes the panel on top, or opens the
// settings page when none is. Keys but Esc act only while the stage plays.
class InGameKeys : public engine::Component {
public:
    InGameMgr* stage = nullptr;
    InGameUIMgr* ui = nullptr;

    void on_frame() override;

private:
    void Back();

    int nextSlot = 0;  // switching slots 0, 1, 2 in turn walks the main action through all four
};
