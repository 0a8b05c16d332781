/*
 * Turns a finished rewarded advert into its bonus. ShowRewarded notes the requested bonus in
 * curAdMode and starts the advert; the result returns through a callback to HandleShowResult, and
 * only a finished advert goes on to GiveReward. The double gold is applied through MainController,
 * the other bonuses through hooks that GiveStageReward checks first. curAdMode must not change
 * between show and result, which isShowing ensures for requests made through ShowRewarded.
 */
#include "services/RewardedAdsManager.hpp"

#include "engine/ads.hpp"
#include "engine/scene_manager.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "shell/MainController.hpp"

// The manager keeps the only lasting owner of this pointer, so weak pointers to it expire when the
// manager is destroyed.
RewardedAdsManager::RewardedAdsManager() : self(std::make_shared<RewardedAdsManager*>(this)) {}

void RewardedAdsManager::on_create() { ctr = object().get_component<MainController>(); }

void RewardedAdsManager::ShowRewarded(int code) {
    engine::World& w = world();
    if (!w.ads().is_ready(PLACEMENT)) {
        w.log().info("AD FAIL");
        return;
    }
    // One advert at a time: a second request before the first one's result would grant the
    // first advert the second one's bonus.
    if (isShowing) {
        w.log().error("AD FAIL: an advert is already showing; the request for bonus " + std::to_string(code) +
                      " is ignored");
        return;
    }
    // The callback holds a weak pointer only: a result that arrives after the manager is gone
    // finds nothing to lock and is dropped.
    std::weak_ptr<RewardedAdsManager*> alive = self;
    auto done = [alive](engine::AdResult r) {
        auto me = alive.lock();
        if (!me) return;
        (*me)->isShowing = false;
        switch (r) {
            case engine::AdResult::failed: (*me)->HandleShowResult(ShowResult::Failed); break;
            case engine::AdResult::skipped: (*me)->HandleShowResult(ShowResult::Skipped); break;
            case engine::AdResult::finished: (*me)->HandleShowResult(ShowResult::Finished); break;
        }
    };
    // Both fields are set before show(), so even an answer given during that call would find them
    // in place. The cast is unchecked: a code outside AdMode matches no case in GiveReward and
    // grants nothing.
    curAdMode = static_cast<AdMode>(code);
    isShowing = true;
    w.ads().show(PLACEMENT, std::move(done));
}

void RewardedAdsManager::HandleShowResult(ShowResult result) {
    engine::Log& log = world().log();
    switch (result) {
        case ShowResult::Failed: log.error("The ad failed to be shown."); break;
        case ShowResult::Skipped: log.info("The ad was skipped before reaching the end."); break;
        case ShowResult::Finished:
            log.info("The ad was successfully shown.");
            GiveReward();
            break;
    }
}

void RewardedAdsManager::GiveReward() {
    switch (curAdMode) {
        case AdMode::StartMoneyAD:
            if (!ctr) return;
            // The coupon is set before the scene is checked, so it is kept even when no game is
            // started here.
            ctr->SetDoubleMoneyCoupon(true);
            // A player who started by hand while the advert ran keeps the stage already under way;
            // the coupon then waits for the next stage.
            if (world().scenes().active_name() != "Title") {
                world().log().info("a stage was started during the advert; the double gold waits for the next one");
                return;
            }
            ctr->StartGame();
            break;
        case AdMode::AddPlayTimeAD:
            // The hook is tested before it is wrapped: a lambda always makes a non-empty function,
            // which would pass the check in GiveStageReward and then throw on calling the empty
            // hook.
            GiveStageReward(AddPlayTimeReward ? std::function<void()>([this] { AddPlayTimeReward(ADD_PLAY_TIME); })
                                              : std::function<void()>());
            break;
        case AdMode::ReviveAD: GiveStageReward(ReviveReward); break;
        case AdMode::RulletAD: GiveStageReward(RulletReward); break;
        case AdMode::RewardDoubleAD: GiveStageReward(RewardDoubleReward); break;
    }
}

void RewardedAdsManager::GiveStageReward(const std::function<void()>& grant) {
    if (!gameMgr || !grant) {
        world().log().error("RewardedAdsManager: no stage is running; the bonus " + std::string(EnumName(curAdMode)) +
                            " is not given");
        return;
    }
    grant();
}

// After this a late result ends in the error line of GiveStageReward instead of calling into a
// stage that has gone.
void RewardedAdsManager::ClearStageRewards() {
    AddPlayTimeReward = nullptr;
    ReviveReward = nullptr;
    RulletReward = nullptr;
    RewardDoubleReward = nullptr;
}
