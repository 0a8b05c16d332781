#pragma once
#include <functional>
#include <memory>

#include "common/Enums.hpp"
#include "common/GameFramework.hpp"

class MainController;

// Shows rewarded video adverts and grants their bonus once an advert was watched to the end.
// The lobby's bonus (double starting gold) is granted here; the stage's bonuses are granted
// through the hooks below, which the running stage sets when it starts and clears when it ends.
class RewardedAdsManager : public GameFramework {
public:
    // How an advert ended, as the advert service reports it.
    enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };

    static constexpr const char* PLACEMENT = "rewardedVideo";
    static constexpr int ADD_PLAY_TIME = 180;  // seconds an extra-time advert adds to the stage

    MainController* ctr = nullptr;
    AdMode curAdMode = AdMode::StartMoneyAD;

    // The stage's side of its bonuses (only called while GameFramework::gameMgr is set):
    // extra time (AddPlayTime(seconds), then CloseDoubleTimeUI), the revive (RevivePlayer), the
    // roulette (OpenRoulette) and the doubled reward (GiveDoubleReward).
    std::function<void(int seconds)> AddPlayTimeReward;
    std::function<void()> ReviveReward;
    std::function<void()> RulletReward;
    std::function<void()> RewardDoubleReward;

    RewardedAdsManager();
    void on_create() override;

    void ShowRewarded(int code);
    void HandleShowResult(ShowResult result);
    void GiveReward();
    // Drops the stage's hooks; the stage calls it when it goes.
    void ClearStageRewards();
    // True from a show until its result has arrived.
    bool IsShowing() const { return isShowing; }

private:
    void GiveStageReward(const std::function<void()>& grant);
    bool isShowing = false;
    std::shared_ptr<RewardedAdsManager*> self;  // lets a late result find that the manager is gone
};
