#pragma once
#include <map>
#include <utility>
#include <vector>

#include "engine/component.hpp"
#include "engine/math.hpp"

namespace engine {
class SceneObject;
}
class InGameMgr;
class HouseMgr;

// Keeps the number plates of houses put up on top of one another readable: plates that would
// overlap are laid side by side (rows of three, by level and number) under the middle of the pile,
// so every house's number, which the alarms name, can still be read. A house standing alone keeps
// its plate at its front. Only the plates move; the houses stay where they were put.
class NumberPlates : public engine::Component {
public:
    static constexpr int kPerRow = 3;
    static constexpr float kGap = 1.06f;  // a plate's size, and a little air, between neighbours

    InGameMgr* stage = nullptr;

    void on_late_frame() override;

    struct Plate {
        engine::vec2 natural;  // where the plate hangs on its own house
        engine::vec2 size;
        int level = 0, number = 0;
    };
    // Where each plate goes, in the order given: a pure function of the plates, for the tests.
    static std::vector<engine::vec2> Arrange(const std::vector<Plate>& plates);

private:
    struct Seen {
        engine::SceneObject* house;
        engine::vec3 at;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> lastSeen_;  // the placed houses when the plates were last laid out
    std::vector<Seen> seen_;      // this frame's, kept to spare an allocation a frame
    std::vector<HouseMgr*> houses_;
    std::map<engine::SceneObject*, engine::vec3> natural_;  // each plate's own place on its house
};
