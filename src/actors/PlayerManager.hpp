#pragma once
#include <array>
#include <string>

#include "common/Enums.hpp"
#include "common/GameFramework.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"

namespace engine {
class AudioSource;
class SceneObject;
class StateAnimator;
class TileMap;
struct Collision;
}  // namespace engine

// The farmer: walks where the joystick points, faces one of four diagonals, tells the stage what
// it touches (trees, the goal door, poo, roulette boxes) and where the next building goes.
class PlayerManager : public GameFramework {
public:
    engine::StateAnimator* playerAni = nullptr;
    engine::SceneObject* playerPointer = nullptr;
    engine::color SelectedColor{1, 0.85f, 0.4f, 1};
    engine::color NormalColor{1, 1, 1, 1};
    float CharSpeed = 2;
    int playerDirIndex = 0;
    // Placement offsets by facing: up-left, up-right, down-left, down-right.
    std::array<engine::vec3, 4> playerDirList{engine::vec3{-0.5f, 0.2f, 0}, engine::vec3{0.5f, 0.2f, 0},
                                              engine::vec3{-0.5f, -0.2f, 0}, engine::vec3{0.5f, -0.2f, 0}};
    engine::AudioSource* playerMusic = nullptr;
    engine::TileMap* tileMap = nullptr;
    bool isObjectTouched = false;
    TouchedObject crrTouchObjType = TouchedObject::none;
    engine::vec3i crrTouchedTree;
    engine::SceneObject* cutTree = nullptr;
    engine::SceneObject* sweat = nullptr;

    void on_create() override;
    void on_contact_begin(const engine::Collision& c) override;
    void on_contact_end(const engine::Collision& c) override;
    void on_area_enter(const engine::Collision& c) override;
    void on_area_exit(const engine::Collision& c) override;
    // True while the farmer stands on the goal door's step.
    bool IsAtGoal() const { return atGoal; }

    void Move(engine::vec2 dir);
    void Stop();
    engine::vec3 GetNextPlayerPosition() const;
    TouchedObject GetCrrTouchedObj() const { return crrTouchObjType; }
    engine::vec3i GetCurrentTouchedTree() const { return crrTouchedTree; }
    bool GetIfIsTouched(engine::vec3i contactPos) const;
    void SetIsTouched(bool t) { isObjectTouched = t; }
    float GetPlayerSpeed() const { return CharSpeed; }
    void SetPlayerSpeed(float t) { CharSpeed = t; }
    void ActionCutTree(bool t);
    void SweatForSeconds();
    engine::vec3i FindTouchedTree(int x, int y) const;
    // After a cut: takes up the nearest other tree the farmer still presses on (the tree map is one
    // long contact, so no new touch would begin). False when he touches none.
    bool TouchNextTree();
    engine::Routine Sweat();

private:
    void TouchTree(const engine::Collision& c);
    void TouchCell(engine::vec3i cell);
    void LeaveTree();
    void Log(const std::string& line);
    void ReachGoal();

    bool atGoal = false;
};
