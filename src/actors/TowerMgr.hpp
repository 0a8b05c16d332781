#pragma once
#include <string>
#include <vector>

#include "common/GameFramework.hpp"
#include "engine/routine.hpp"

namespace engine {
class AudioSource;
class SceneObject;
class Skeleton;
struct Collision;
}  // namespace engine

// A tower (a bee hive in the English texts): a wolf that enters its area becomes its target, and
// it sends its bullets, one at a time, creeping toward that wolf. The wolf takes the hit.
class TowerMgr : public GameFramework {
public:
    std::vector<engine::SceneObject*> bullet;
    engine::Skeleton* skeletonAnimation = nullptr;
    engine::AudioSource* music = nullptr;
    int crrActiveBullet = 0;
    int TowerPower = 10;
    engine::SceneObject* obj = nullptr;
    engine::RoutineHandle routine;
    engine::SceneObject* FocusedWolf = nullptr;

    void on_create() override;
    void on_area_enter(const engine::Collision& c) override;
    void on_area_exit(const engine::Collision& c) override;

    void IncreaseActiveBullet();
    engine::Routine ShootingWolf();

private:
    void Play(const char* name);
    bool EffectOn() const;
    void Log(const std::string& line);
};
