#pragma once
#include <string>

#include "common/GameFramework.hpp"
#include "engine/routine.hpp"

namespace engine {
class SceneObject;
class Label;
}  // namespace engine

// A livestock house: its numbers, and its three short looks (crying, paying, dying). The rules that
// use the numbers (tax, crying, placing, destruction) belong to the stage controller.
class HouseMgr : public GameFramework {
public:
    int reward = 0;
    int Level = 1;
    engine::SceneObject* CryingAnimation = nullptr;
    engine::SceneObject* GoldAnimaion = nullptr;
    int number = 0;
    engine::Label* NumberText = nullptr;
    int CryingTime = 0;
    int ActiveTime = 0;
    engine::SceneObject* dieObj = nullptr;
    engine::SceneObject* normalObj = nullptr;

    void Crying();
    void PlayGoldAnimation();
    engine::Routine DoActionForOneSecond(engine::SceneObject* obj);
    void SetNumber(int n);
    void Die(bool isDie);
    std::string GetHouseName() const;

    int GetLevel() const { return Level; }
    int GetNumber() const { return number; }
    int GetActiveTime() const { return ActiveTime; }
    void SetActiveTime(int t) { ActiveTime = t; }
    int GetCryingTime() const { return CryingTime; }
    void SetCryingTime(int t) { CryingTime = t; }
};
