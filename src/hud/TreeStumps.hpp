#pragma once
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {
class SpriteRenderer;
}

// Where a tree was felled, its stump stays for a moment and fades into the grass. Only a picture:
// the tree's cell is already open ground. A few sprites are reused in turn.
class TreeStumps : public engine::Component {
public:
    static constexpr float kStay = 1.6f;  // seconds of game time at full strength
    static constexpr float kFade = 0.9f;  // then seconds to fade out

    std::vector<engine::SpriteRenderer*> sprites;  // world sprites, hidden until used

    void Show(engine::vec3 at);
    void on_frame() override;

private:
    std::vector<float> ages_;
    size_t next_ = 0;
};
