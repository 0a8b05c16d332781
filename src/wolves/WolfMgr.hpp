#pragma once
#include <string>
#include <vector>

#include "common/Enums.hpp"
#include "common/GameFramework.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"
#include "wolves/SightListener.hpp"

namespace engine {
class CircleCollider;
class DestinationSetter;
class Label;
class PathAgent;
class RigidBody;
class SceneObject;
class Skeleton;
struct Collision;
}  // namespace engine

class EnemySight;

// The wolf actor, on the wolf body (the first child of the wolf root). It roams between the track
// spots, rushes at houses, chases the farmer, drops poo, dashes and howls, and dies and comes back
// one level stronger.
class WolfMgr : public GameFramework, public SightListener {
public:
    enum class TrackMode { NormalTracking = 0, HouseTracking = 1, PlayerTracking = 2 };

    // Linked by the wolf template; the facing routine aims it.
    EnemySight* view = nullptr;
    static constexpr int MaxPooTime = 30;  // exclusive upper bound of the poo interval
    static constexpr int MinPooTime = 15;  // inclusive lower bound
    int MAX_HEALTH = 100;
    int Level = 1;
    engine::Skeleton* ani = nullptr;
    std::vector<engine::Skeleton*> levelAnis;  // entry Level - 1 belongs to level Level
    bool isIndicatorOn = false;
    engine::CircleCollider* wolfColl = nullptr;
    std::vector<engine::SceneObject*>* wolfTrackList = nullptr;  // the stage's own list, shared
    engine::PathAgent* path = nullptr;
    engine::Label* levelText = nullptr;
    engine::DestinationSetter* targetObj = nullptr;
    engine::RoutineHandle TrackingRoutine;
    engine::RoutineHandle DashSkillRoutine;
    engine::RoutineHandle WaveSkillRoutine;
    engine::RoutineHandle PooSkillRoutine;
    TrackMode curTrackingMode = TrackMode::NormalTracking;
    int Health = 0;
    int normalTrackidx = 0;
    bool isDied = false;
    bool isDash = false;
    bool isUltrawave = false;
    int pooTime = 0;
    engine::vec3 prevPos;
    engine::SceneObject* UltrawaveEffect = nullptr;
    engine::SceneObject* TrackingHouse = nullptr;
    engine::SceneObject* wolfHealthBar = nullptr;
    float maxHealtbargage = 0.3f;
    engine::SceneObject* crrBullet = nullptr;
    engine::SceneObject* findingMark = nullptr;

    // Lifecycle and health.
    void Initialize(std::vector<engine::SceneObject*>& list, bool isdash, bool iswave);
    void ActiveWolf(int maxHealth);
    void SetRandomPosition();
    void LoseHealth(int damage);
    engine::Routine StunForFewSeconds(float time);
    engine::Routine WaitforAni();
    void Die();
    engine::Routine AnimationForSeconds(std::string first, std::string second, float time);
    void isFindingSomeone(bool t);
    int GetWolfMaxHealth() const { return MAX_HEALTH; }
    bool CheckIfDied() const { return isDied; }
    void SetIsDied(bool t) { isDied = t; }
    void SetHealth(int health) { Health = health; }

    // Pursuit modes.
    void TrackNormal();
    bool TrackUserPlace(engine::SceneObject* position);
    void TrackPlayer(engine::SceneObject* player);
    void TrackHouse(engine::SceneObject* house);
    // What its sight cone sees: the farmer is looked for until the wolf chases him.
    bool LooksForFarmer() const override { return curTrackingMode != TrackMode::PlayerTracking; }
    void FarmerSeen(engine::SceneObject* farmer) override { TrackPlayer(farmer); }
    engine::Routine MoveAfterFewSeconds(float time);
    engine::Routine SeekPlace();
    engine::Routine SeekPlayer(engine::SceneObject* player);
    engine::Routine SeekHouse(engine::vec3 position);
    engine::Routine WolfDirection();
    static float GetAngleFromVectorFloat(engine::vec3 dir);

    // Skills.
    engine::Routine Poo();
    engine::Routine DashSkill();
    engine::Routine UltrawaveSkill();

    // Contacts of the body's circle.
    void on_contact_begin(const engine::Collision& c) override;
    void on_contact_stay(const engine::Collision& c) override;
    void on_area_enter(const engine::Collision& c) override;

    // Where this wolf stands in the stage's wolf list (for the run's events); -1 outside a stage.
    int WolfIndex() const { return wolfIndex; }
    // True from the blow that empties the health until the next life starts.
    bool IsDying() const { return deathPending; }

private:
    void SetMode(TrackMode mode);
    void Play(const std::string& name, bool loop);
    void PlaySound(WolfMusic sound);
    void Sweat();
    void Log(const std::string& line);
    void ChooseSpot();
    void SetBarScale(float x);
    engine::RigidBody* Body() const;
    void HitByBullet(engine::SceneObject* bullet, bool solid);
    void TouchHouse(engine::SceneObject* house, bool solid);
    void TouchTrap(engine::SceneObject* trap, bool solid);
    void BreakTree(const engine::Collision& c);

    engine::RoutineHandle directionRoutine;
    bool deathPending = false;
    int wolfIndex = -1;
};
