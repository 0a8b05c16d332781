#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/component.hpp"

namespace engine {
class SceneObject;
class SpriteRenderer;
}  // namespace engine

class WolfMgr;

// What the wolf template adds to a wolf's looks: the frame behind the health bar stays as wide as
// a full bar of this life (the bar grows with every revival), and while the death animation plays
// the wolf shows its defeated drawing, and while it is caught in a trap, stars circle its head; a
// wolf alive again never keeps the look of its last death.
class WolfLook : public engine::Component {
public:
    WolfMgr* wolf = nullptr;
    engine::SceneObject* barFrame = nullptr;
    engine::SceneObject* stunStars = nullptr;  // circling the head while the wolf is caught
    std::string deadSprite = "wolf_dead";
    std::vector<engine::SpriteRenderer*> levelLooks;  // entry i belongs to wolf->levelAnis[i]
    std::vector<std::string> levelSprites;            // their living drawings

    void on_late_frame() override;

private:
    // Whether none of the levels' skeletons played, went or was taken into another watch since the
    // last look over the levels, and every level has the animation and the look it had then: each
    // level wears what its animation calls for still.
    bool LevelsAsLooked(size_t n) const;

    // Per level, the drawing this component last gave its look (it is the looks' only writer once
    // the template made them): -1 none yet, 0 the living one, 1 the defeated one.
    std::vector<signed char> worn_;
    // The last look over the levels: the levels' watch's count then, each level's animation and look.
    std::vector<engine::Skeleton*> seenAnis_;
    std::vector<engine::SpriteRenderer*> seenLooks_;
    // Every level's skeleton joins it at a look: it outlives this look while any of them is left.
    std::shared_ptr<engine::Skeleton::Watch> watch_ = std::make_shared<engine::Skeleton::Watch>();
    uint64_t lookedAt_ = 0;
    bool looked_ = false;
};
