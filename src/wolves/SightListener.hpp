#pragma once

namespace engine {
class SceneObject;
}

// What a wolf's sight cone tells its wolf. The cone asks first whether the wolf still looks for the
// farmer, so a wolf already on his heels costs no rays, then reports each ray that reaches him.
class SightListener {
public:
    virtual bool LooksForFarmer() const = 0;
    virtual void FarmerSeen(engine::SceneObject* farmer) = 0;

protected:
    ~SightListener() = default;
};
