#pragma once
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {
class Label;
}

// Gold gained at a place of the farm, shown as "+N" that rises from it and fades within a second:
// a felled tree, each house at the tax. A few labels are reused in turn.
class GainPopups : public engine::Component {
public:
    static constexpr float kLife = 1.0f;  // seconds of game time
    static constexpr float kRise = 0.8f;  // world units over its life

    std::vector<engine::Label*> labels;  // world-space labels, hidden until used

    void Show(engine::vec3 at, int amount);
    void on_frame() override;

private:
    struct Popup {
        engine::vec3 from;
        float age = kLife;
    };
    std::vector<Popup> popups;
    size_t next = 0;
};
