#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/Enums.hpp"
#include "common/GameFramework.hpp"
#include "engine/math.hpp"
#include "engine/routine.hpp"
#include "hud/ControlClearance.hpp"

namespace engine {
class SceneObject;
class Label;
class Image;
class Button;
class Widget;
class SpriteRenderer;
}  // namespace engine

class rouletteMgr;
class GainPopups;
class TreeStumps;

// The in-game HUD: the message box, the action bar, the counters and labels, the result panel and
// the pop-up panels that pause the game. It only shows what the stage controller tells it.
class InGameUIMgr : public GameFramework {
public:
    // The message box.
    engine::Label* infoText = nullptr;
    engine::SceneObject* InfoMsg = nullptr;

    // The action bar. Sprites are sprite names; an icon stands for its action by its name.
    std::vector<std::string> ActionSpriteList;
    std::vector<engine::Image*> ActionButtons;
    std::vector<std::string> HouseSprites;
    std::vector<std::string> TowerSprites;
    std::map<std::string, ActionEnum> ActionTypeList;
    engine::SceneObject* HouseActionPanel = nullptr;
    ActionEnum crrActiveAction = ActionEnum::House;
    engine::SceneObject* CannotuseAction = nullptr;
    engine::Label* trapPayText = nullptr;
    int ActiveActionLevel = 1;
    engine::SceneObject* KeySellerUI = nullptr;
    // The level chooser's buttons and the price on each (levels 1..4; towers use the first three).
    std::vector<engine::SceneObject*> LevelChoices;
    std::vector<engine::Label*> LevelPayTexts;
    // The controls and panels an off-screen marker must never cover.
    std::vector<engine::Widget*> MarkerClearance;

    // The panels.
    engine::Label* GoldText = nullptr;
    engine::Label* PlaytimeText = nullptr;
    engine::Label* GameRewardText = nullptr;
    engine::SceneObject* GameResultPanel = nullptr;
    engine::SceneObject* WinImage = nullptr;
    engine::SceneObject* LoseImage = nullptr;
    engine::SceneObject* TimeOutImage = nullptr;  // the lost stage's picture when the clock ran out
    engine::Button* ReviveCashButton = nullptr;
    std::vector<engine::Label*> HouseStatusBar;
    engine::color redColor{1, 0.25f, 0.2f, 1};
    engine::color whiteColor{1, 1, 1, 1};
    std::vector<engine::Label*> HousePayTexts;
    std::vector<engine::Label*> TowerPayTexts;
    engine::Label* StageNumberText = nullptr;
    engine::Label* crrChapterText = nullptr;
    engine::SceneObject* FinalGoal = nullptr;
    engine::SceneObject* roulettePanel = nullptr;
    engine::SceneObject* RouletteAdPanel = nullptr;
    engine::SceneObject* doubleTimePanel = nullptr;
    // Feedback: the red edge while a wolf chases the farmer, the banner that opens a stage.
    engine::SceneObject* ChaseGlow = nullptr;
    engine::SceneObject* StageBanner = nullptr;
    engine::Label* StageBannerText = nullptr;
    GainPopups* gains = nullptr;   // the "+N" over the farm
    TreeStumps* stumps = nullptr;  // where trees were felled, for a moment
    // The see-through picture of what the main action would put up, at the placement point.
    engine::SpriteRenderer* PlacementPreview = nullptr;
    std::string TrapSprite = "trap";

    // Alarm messages.
    void OnAlarmMsg(AlarmType type, int subnumber);
    void OnAlarmMsg(AlarmType type, int subnum1, int subnum2);
    engine::Routine OffAfterSeconds(int time, engine::SceneObject* obj);
    // The texts themselves, in the language the player chose.
    static std::string AlarmText(AlarmType type, int subnumber, bool english);
    static std::string AlarmText(AlarmType type, int subnum1, int subnum2, bool english);
    // The message on screen again in the language chosen now (after a switch on the settings page).
    void RetellAlarm();

    // The action bar.
    void Initialize();
    void SwitchActionBtn(int i);
    void SetBuildingLevel(int i);
    ActionEnum GetCrrActionType() const { return crrActiveAction; }
    ActionEnum GetFocusActionType() const { return crrActiveAction; }
    int GetBuildingLevel() const { return ActiveActionLevel; }
    void UpdateActionPay(int pay);
    // The trap's price, shown when the trap becomes the main action.
    void UpdateTrapPay(int pay);
    void SetCannotUseActionBtn(bool isOn);
    void OnBuyKeyUI(bool ison);

    // The panels.
    void UpdateGold(int value);
    void UpdatePlayTime(int time);
    void SetStageNumberUI(int stage);
    void SetHouseStatusText(int level, int value);
    void UpdateHousePay(std::span<const int> list);
    void UpdateTowerPay(std::span<const int> list);
    void OpenGameResultPanel(bool isWinGame, int reward);
    void CloseGameResultPanel();
    // The result of a stage whose clock ran out: its own picture, and no revive on offer.
    void OpenTimeOutPanel(int reward);
    // The cash revive shows whether the player's cash pays for it.
    void SetCashReviveAffordable(bool affordable);
    void OpenFinalGoalDoor();
    void OpenRouletteAdPanel();
    void OpenRoulette();
    void OpenDoubleTimeUI();
    void CloseDoubleTimeUI();
    // Declining an offer: the panel closes and play resumes.
    void CloseRouletteAdPanel();
    void SetChaseWarning(bool chased);
    // "Stage N" and the goal, for the first seconds of a stage.
    void ShowStageBanner(int stage);
    // Where the main action would build, and whether the gold pays for it (pushed by the stage).
    void UpdatePlacement(engine::vec3 at, bool affordable);
    // "+N" rising from a place of the farm where gold was made.
    void ShowGain(engine::vec3 at, int amount);
    // The stump of a tree felled at `at`, fading after a moment.
    void ShowStump(engine::vec3 at);

    // Where a marker of `size` canvas pixels wanted at `at` may sit without covering a control:
    // `at` itself, or the nearest free point on the way from it toward the screen's centre.
    engine::vec2 ClearOfControls(engine::vec2 at, engine::vec2 size) const;

    // "05 : 00" for 300 seconds; "00 : -01" for -1.
    static std::string PlayTimeText(int time);
    rouletteMgr* GetRoulette() const { return roulette; }

private:
    // The shown controls' rects, as found in the frame numbered clearanceFrame_.
    mutable uint64_t clearanceFrame_ = ~uint64_t{0};
    mutable ControlClearance clearance_;
    bool IsEnglish() const;
    void ShowAlarm(AlarmType type, std::string text);
    // The last message's words, to tell it again in the other language.
    struct Alarm {
        AlarmType type{};
        int first = 0, second = 0;
        bool two = false;  // told with a level and a number
    };
    Alarm lastAlarm_;
    std::string ComposeAlarm(const Alarm& a, bool english) const;
    int ActiveHouseCount(int level) const;
    static void Show(engine::SceneObject* obj, bool on);

    void ShowLevelChooser(bool on, int levels);
    engine::Routine CountUpReward(int reward);
    void RefreshLevelPays();

    rouletteMgr* roulette = nullptr;
    std::vector<int> housePays, towerPays;  // the prices as the stage last pushed them
    std::optional<int> trapPay;
    std::vector<int> houseCounts;  // the placed houses of each level, as SetHouseStatusText pushed them
};
