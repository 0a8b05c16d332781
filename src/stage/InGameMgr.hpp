#pragma once
#include <array>
#include <list>
#include <string>
#include <vector>

#include "common/Enums.hpp"
#include "common/GameFramework.hpp"
#include "common/MapInformation.hpp"
#include "engine/math.hpp"
#include "engine/object_template.hpp"
#include "engine/routine.hpp"

namespace engine {
class SceneObject;
class TileMap;
class Slider;
class Image;
class Navigation;
}  // namespace engine

class InGameUIMgr;
class PlayerManager;
class MainController;
class RewardedAdsManager;
class HouseMgr;
class WolfMgr;

// The controller of one stage: the object pools, the clock and the house tax, building, the final
// key, wolf dispatch and the birds, the off-screen markers, the end of the stage, revives, tree
// cutting and entering the goal. Every actor of the stage reaches it through GameFramework::gameMgr.
class InGameMgr : public GameFramework {
public:
    using ObjectList = std::list<engine::SceneObject*>;

    static constexpr int HOUSE_NUMBER = 4;
    static constexpr int TOWER_NUMBER = 3;
    static constexpr int POO_NUMBER = 100;
    static constexpr int GOAL_PAY = 10000;
    static constexpr int REVIVE_PAY = 1000;
    static constexpr int cutTreeWaitTime = 2;

    // Fields in their declaration order; the editor-set ones are filled by the scene builder.
    int MAX_PLAYTIME = 300;
    std::array<int, HOUSE_NUMBER> HOUSE_PAYS{300, 500, 1000, 2500};
    std::array<int, TOWER_NUMBER> TOWER_PAYS{500, 1000, 1800};
    InGameUIMgr* uiCtr = nullptr;
    PlayerManager* playerCtr = nullptr;
    engine::SceneObject* FinalGoal = nullptr;
    engine::SceneObject* WolfTrackingSpots = nullptr;
    engine::SceneObject* TrapRoot = nullptr;
    engine::ObjectTemplate TrapTemplate;
    engine::ObjectTemplate PooTemplate;
    engine::SceneObject* PooRoot = nullptr;
    std::vector<engine::SceneObject*> WolfIndicators;
    std::vector<engine::ObjectTemplate> HouseTemplates;
    std::vector<engine::SceneObject*> HouseRoots;
    std::vector<engine::ObjectTemplate> TowerTemplates;
    std::vector<engine::SceneObject*> TowerRoots;
    std::vector<engine::SceneObject*> WolfPool;
    std::vector<engine::SceneObject*> WolfActivePool;
    engine::TileMap* treeTile = nullptr;
    float m_edgeBuffer = 0;
    MapInformation crrMap;
    ObjectList TrapPool;
    ObjectList ActiveTrapPool;
    std::vector<ObjectList> HousePool;
    std::vector<ObjectList> HouseActivePool;
    std::vector<ObjectList> TowerPool;
    std::vector<ObjectList> TowerActivePool;
    ObjectList PooPool;
    ObjectList PooActivePool;
    std::vector<engine::SceneObject*> wolfTrackSpotList;
    MainController* mainCtr = nullptr;
    RewardedAdsManager* adCtr = nullptr;
    int gold = 0;
    int playTime = 0;
    bool HasFinalKey = false;
    engine::RoutineHandle gameRoutine;
    engine::RoutineHandle birdRoutine;
    engine::RoutineHandle HouseIndicatorRoutine;
    engine::RoutineHandle CutTreeRoutine;
    engine::SceneObject* houseIndicator = nullptr;
    std::array<double, 5> cryingPercentage{5.0, 15.0, 15.0, 30.0, 35.0};
    int TRAP_PAY = 30;
    engine::Slider* cutTreeBar = nullptr;
    engine::Image* SliderImage = nullptr;
    std::string homeImage;
    std::string goldImage;
    engine::RoutineHandle waitenterRoutine;
    engine::SceneObject* GoalIndicator = nullptr;
    engine::Navigation* mapAstar = nullptr;
    int wolfKillCount = 0;
    int ResultReward = 0;

    ~InGameMgr() override;
    void on_create() override;        // runs Initialize
    void on_physics_step() override;  // the wolf markers

    // Start of play.
    void Initialize();
    void MakeObjectPool(BuildItem item, int count, const engine::ObjectTemplate& tmpl, engine::SceneObject* root,
                        ObjectList& pool);
    void SetObjectPositions();
    void MakeWolf(int count, bool isdash, bool iswave);

    // The clock and the house tax.
    engine::Routine PlayTime();
    void HouseTax();
    void SetRandomCryingTime(HouseMgr* mgr);
    void GainGold(int value);
    // Where a console command may put something: the farm's tile map and a margin around it.
    struct Area {
        float x_min, y_min, x_max, y_max;
    };
    Area ConsoleArea() const;
    void AddPlayTime(int addtime);
    int GetGold() const { return gold; }

    // Building and player actions.
    void DoAction();
    void BuildHouse(int level);
    void BuildTower(int level);
    void UpgradeTowerPrice();
    void BuildTrap();
    void UpgradeTrapPrice();
    void BuildPoo(engine::vec3 position);
    void DestroyObject(engine::SceneObject* obj, TouchedObject type);
    void DestroyObject(engine::vec3 position, TouchedObject type);
    engine::Routine DestroyAfterFewSecond(engine::SceneObject* obj, TouchedObject type);
    void BuyFinalKey();
    int GetActiveHouseCount(int level) const;
    bool GetHasKey() const { return HasFinalKey; }
    engine::SceneObject* GetPlayerTransform() const;
    std::array<int, HOUSE_NUMBER> GetHousePay() const { return HOUSE_PAYS; }
    std::array<int, TOWER_NUMBER> GetTowerPay() const { return TOWER_PAYS; }
    void SetHousePay(const std::array<int, HOUSE_NUMBER>& pays) { HOUSE_PAYS = pays; }
    void SetTowrPay(const std::array<int, TOWER_NUMBER>& pays) { TOWER_PAYS = pays; }
    // The roulette's prizes: prices cut (never below 0) and shown, the farmer quicker.
    void DiscountHouses(int by);
    void DiscountTowers(int by);
    void SpeedUpPlayer(float by);
    // What the spokes show or do through the stage, which owns the HUD and the farmer.
    void ShowAlarm(AlarmType type, int subnumber);
    void ShowAlarm(AlarmType type, int subnum1, int subnum2);
    void OpenRouletteAdPanel();
    void SweatPlayer();
    // Refreshes the navigation graph in a 6 x 6 box around a position.
    void UpdateMapColliders(engine::vec3 pos);

    // Wolf dispatch and the birds.
    void KillWolf(engine::SceneObject* obj);
    engine::Routine ReviveAfterFewSeconds(engine::SceneObject* obj);
    void WolfTrackHouse(engine::SceneObject* house);
    void TrackingWolf();
    void RandomTrackWolf();
    engine::Routine BirdTracking();
    void BirdTrack();
    bool FindPlayerInDistance(engine::vec3 pos, float distance) const;
    engine::SceneObject* FindHouseInDistance(engine::vec3 pos, float distance) const;
    void SwapWolfTrackArray(int i, int j);
    std::vector<engine::SceneObject*>& GetWolfTrackList();

    // Off-screen markers.
    void UpdateTargetIconPosition(engine::SceneObject* obj, engine::SceneObject* indicator);
    bool CheckIfObjInCamera(engine::SceneObject* obj) const;
    static engine::vec3 Vector3Maxamize(engine::vec3 v);
    void ShowHouseIndiactor(engine::SceneObject* obj);
    engine::Routine OffAfterFewSeconds(float time);
    engine::Routine ShowHouseDirection();

    // End of the stage.
    void ClearGame();
    void FailGame();
    // The clock ran out: a failure that no revive can undo, since the next tick would fail again.
    void TimeOutGame();
    void RevivePlayer();
    void ReviveWithMoney();
    void ShowAD(int code);
    void GiveDoubleReward();
    void GoLobby();
    void OpenSetting();

    // Tree cutting and entering the goal.
    engine::Routine WaitForCuttingTree();
    void CutTree();
    void StopCutting();
    void WaitForEnterHouse();
    engine::Routine WaitForEnterHome();
    void StopEnterRoutine();

    // True from a failure until the player revives: a failure reported again meanwhile (the same
    // wolf through both contact paths, two wolves in one step) pays and opens nothing.
    bool IsFailed() const { return isFailed; }
    bool IsTimedOut() const { return isTimedOut; }
    // True while a killed house plays its dying second, before it goes back to its pool.
    bool IsHouseDying(const engine::SceneObject* house) const;

private:
    void CryHouses();
    void PlaySound(MainMusic music);
    engine::vec3 PlacementPoint() const;
    bool CanAffordMainAction() const;
    engine::SceneObject* TakeFromPool(ObjectList& pool, ObjectList& active, engine::vec3 pos);
    static bool ReturnToPool(engine::SceneObject* obj, ObjectList& pool, ObjectList& active);
    bool Refuse(int price);
    void BeginCutting();
    void StartBar(const std::string& icon);
    void FillBar();
    bool BarFull() const;
    void HideBar();
    void RegisterConsole();
    void WireAdRewards();
    std::string Teleport(const std::vector<std::string>& args);
    // The manager of the wolf at place k of WolfActivePool, looked at every physics step.
    WolfMgr* ActiveWolfAt(size_t k);

    // What ActiveWolfAt last found at each place: the root's first child and its manager. Kept
    // while the root there has the same first child (a child has one parent, so that is the same
    // root too; a component stays on its object, and the first of a type stays the first).
    struct FoundWolf {
        engine::SceneObject* body = nullptr;
        WolfMgr* mgr = nullptr;
    };
    std::vector<FoundWolf> foundWolves;

    bool isFailed = false;
    bool isTimedOut = false;
    bool isCleared = false;
    std::vector<engine::SceneObject*> dyingHouses;  // houses inside their dying second
};
