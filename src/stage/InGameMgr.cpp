/*
 * Runs one stage: its clock, gold, building, wolves, birds and ending. Initialize finds the front
 * end on "MainUI", takes the stage record from it, fills the pools, places player, goal and
 * wolves, and launches the clock and bird routines. Gold changes go through GainGold, which also
 * drives the key button. Built objects move between a free pool and an active list, and tax,
 * crying and bird sightings walk the active houses. ClearGame and FailGame pay cash through
 * MainController and set flags that keep an ended stage from ending twice.
 */
#include "stage/InGameMgr.hpp"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "actors/PlayerManager.hpp"
#include "engine/camera.hpp"
#include "engine/console_args.hpp"
#include "engine/log.hpp"
#include "engine/navigation.hpp"
#include "engine/random.hpp"
#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/tile_map.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "services/EffectMusicMgr.hpp"
#include "services/RewardedAdsManager.hpp"
#include "shell/MainController.hpp"
#include "stage/HouseMgr.hpp"
#include "wolves/WolfMgr.hpp"

namespace {

// Climbs from the given object through its parents to the nearest one with a HouseMgr, and gives
// null when there is none.
HouseMgr* HouseOf(engine::SceneObject* obj) {
    // Wolves hand over the house root, ghosts the tagged object below it.
    for (engine::SceneObject* o = obj; o; o = o->parent())
        if (auto* h = o->get_component<HouseMgr>()) return h;
    return nullptr;
}

// The wolf component sits on the first child of the pooled root, so the lists hold roots and this
// lookup leads to the behaviour.
WolfMgr* WolfOf(engine::SceneObject* root) {
    engine::SceneObject* body = root ? root->child(0) : nullptr;
    return body ? body->get_component<WolfMgr>() : nullptr;
}

}  // namespace

GameFramework::StageSound GameFramework::Sound() {
    // Outside a stage, or without a front end, the result is empty, so callers test the music
    // pointer as HouseMgr::Crying does.
    if (!gameMgr || !gameMgr->mainCtr) return {};
    return {gameMgr->mainCtr->musicMgr, gameMgr->mainCtr->isEffectOn};
}

InGameMgr::~InGameMgr() {
    // Cleared only if it still points here, so that a stage created in the meantime keeps its own
    // registration.
    if (gameMgr == this) gameMgr = nullptr;
    // The advert rewards, the language hook and the console commands all capture this stage, while
    // their holders live on the front end or in the world. Each must be unhooked before the stage
    // is gone.
    if (adCtr) adCtr->ClearStageRewards();
    if (mainCtr) mainCtr->LanguageChanged = nullptr;
    if (object_is_attached()) world().console().remove_owned_by(this);
}

void InGameMgr::on_create() { Initialize(); }

// ---- start of play -----------------------------------------------------------------------------

void InGameMgr::Initialize() {
    // The order counts: the record is read before wolves and birds use its counts, and the spot
    // list is filled before the player, the goal and the wolves take places from it.
    engine::World& w = world();
    if (engine::SceneObject* mainUI = w.find("MainUI")) {
        mainCtr = mainUI->get_component<MainController>();
        adCtr = mainUI->get_component<RewardedAdsManager>();
    }
    if (!mainCtr) w.log().error("InGameMgr: no MainController on \"MainUI\"; the stage runs without the front end");
    // From here on GameFramework::Sound finds the front end's music through this stage.
    gameMgr = this;
    if (mainCtr && mainCtr->musicMgr) {
        mainCtr->musicMgr->PlayLoadingMusic(false);
        mainCtr->musicMgr->SetBackgroundMusicScale(0.07f);
    }
    if (uiCtr) {
        uiCtr->UpdateTrapPay(TRAP_PAY);
        uiCtr->Initialize();
    }
    if (auto record = mainCtr ? mainCtr->GetMapData() : std::nullopt) {
        crrMap = *record;
    } else {
        w.log().error("InGameMgr: the stage table has no record for stage " +
                      std::to_string(mainCtr ? mainCtr->UserClearStage : 0) + "; the stage has no wolves");
    }
    // The smallest of the three sizes wins, so every level used has a template, a root and a place
    // below HOUSE_NUMBER. Four templates with three roots, for example, give at most three levels.
    const int houseLevels =
        static_cast<int>(std::min({HouseTemplates.size(), HouseRoots.size(), size_t{HOUSE_NUMBER}}));
    const int towerLevels =
        static_cast<int>(std::min({TowerTemplates.size(), TowerRoots.size(), size_t{TOWER_NUMBER}}));
    for (int level = 1; level <= houseLevels; ++level) {
        // Free and active lists grow in step, one pair per level at index level - 1. A level whose
        // template is missing keeps its empty pair, so the levels above it do not shift.
        HousePool.emplace_back();
        MakeObjectPool(BuildItem::House, 10, HouseTemplates[level - 1], HouseRoots[level - 1], HousePool.back());
        HouseActivePool.emplace_back();
    }
    for (int level = 1; level <= towerLevels; ++level) {
        TowerPool.emplace_back();
        MakeObjectPool(BuildItem::Tower, 10, TowerTemplates[level - 1], TowerRoots[level - 1], TowerPool.back());
        TowerActivePool.emplace_back();
    }
    MakeObjectPool(BuildItem::Poo, POO_NUMBER, PooTemplate, PooRoot, PooPool);
    MakeObjectPool(BuildItem::Trap, 10, TrapTemplate, TrapRoot, TrapPool);
    if (WolfTrackingSpots)
        for (auto& spot : WolfTrackingSpots->children()) wolfTrackSpotList.push_back(spot.get());
    // The coupon doubles the starting gold from 1000 to 2000. Its flag is cleared here because
    // MainController outlives the stage, and the next stage would otherwise pay it again.
    if (mainCtr && mainCtr->isdoubleMoneyCouponUsed) {
        GainGold(2000);
        mainCtr->SetDoubleMoneyCoupon(false);
        PlaySound(MainMusic::ad_money);  // the coupon's coins are the start's sound
    } else {
        GainGold(1000);
        PlaySound(MainMusic::stage_start);
    }
    // Goes before MakeWolf because it reorders the spot list that the wolves are given.
    SetObjectPositions();
    MakeWolf(crrMap.WolfCount, crrMap.isDash, crrMap.isUltrawave);
    if (uiCtr && mainCtr) {
        uiCtr->SetStageNumberUI(mainCtr->UserClearStage);
        uiCtr->ShowStageBanner(mainCtr->UserClearStage);
    }
    WireAdRewards();
    if (mainCtr)
        mainCtr->LanguageChanged = [this] {
            if (uiCtr) uiCtr->RetellAlarm();
        };
    RegisterConsole();
    // The handles are kept so that ClearGame can stop both routines.
    gameRoutine = launch(PlayTime());
    if (crrMap.BirdCount >= 1) birdRoutine = launch(BirdTracking());
}

void InGameMgr::MakeObjectPool(BuildItem item, int count, const engine::ObjectTemplate& tmpl, engine::SceneObject* root,
                               ObjectList& pool) {
    // Logs and leaves the pool as it was, so callers that grow a pool check again whether it is
    // empty.
    if (!tmpl.build) {
        world().log().error("InGameMgr: no template for the pool of " + std::string(EnumName(item)));
        return;
    }
    for (int n = 1; n <= count; ++n) {
        engine::SceneObject& obj = world().instantiate(tmpl, root);
        // Pooled objects wait inactive until TakeFromPool or the like switches them on.
        obj.set_active(false);
        pool.push_back(&obj);
        // Houses are numbered from 1 within their level; the number is what the crying alarm
        // reports.
        if (item == BuildItem::House)
            if (auto* house = obj.get_component<HouseMgr>()) house->SetNumber(n);
    }
}

void InGameMgr::SetObjectPositions() {
    const int n = static_cast<int>(wolfTrackSpotList.size());
    // Player and goal need different spots. With a single spot the player is still placed, and the
    // goal stays where the scene has it.
    if (n < 2) {
        world().log().error("InGameMgr: WolfTrackingSpots needs two spots or more (the player's and the goal's), has " +
                            std::to_string(n));
        if (n == 1 && playerCtr) playerCtr->object().set_position(wolfTrackSpotList[0]->position());
        return;
    }
    const int a = world().random().range(0, n);
    if (playerCtr) playerCtr->object().set_position(wolfTrackSpotList[a]->position());
    // Moving the player's spot to index 0 lets the goal be drawn from the rest. With five spots
    // and a = 3, spots 0 and 3 change places and d comes from 1 to 4, so the goal cannot land on
    // the player.
    SwapWolfTrackArray(0, a);
    const int d = world().random().range(1, n);
    if (FinalGoal) FinalGoal->set_position(wolfTrackSpotList[d]->position());
}

void InGameMgr::MakeWolf(int count, bool isdash, bool iswave) {
    // Stops early when the pool runs dry: a record asking for more wolves than the scene holds
    // gets those there are.
    for (int i = 0; i < count && !WolfPool.empty(); ++i) {
        engine::SceneObject* wolf = WolfPool.back();
        WolfPool.pop_back();
        WolfActivePool.push_back(wolf);
        // Switched on before Initialize hands over the spots and the two abilities from the stage
        // record.
        wolf->set_active(true);
        if (WolfMgr* mgr = WolfOf(wolf)) mgr->Initialize(wolfTrackSpotList, isdash, iswave);
    }
}

// ---- the clock and the house tax ---------------------------------------------------------------

// The stage clock: one tick per second of game time, never ending by itself.
engine::Routine InGameMgr::PlayTime() {
    playTime = 0;
    co_await engine::wait_seconds(1);
    for (;;) {
        ++playTime;
        if (uiCtr) uiCtr->UpdatePlayTime(MAX_PLAYTIME - playTime);
        // The test is strict, so the second in which the display reads 0 is still played. With
        // MAX_PLAYTIME at 180, tick 180 shows 0 and tick 181 ends the stage.
        if (playTime > MAX_PLAYTIME) TimeOutGame();
        if (playTime % 10 == 0) HouseTax();
        // Equality makes this fire on a single tick. Time added by AddPlayTime can bring the
        // remaining time back up, and the offer then comes again on the next pass through 59.
        if (MAX_PLAYTIME - playTime == 59) {
            world().device().vibrate(world().time().real_time);
            if (uiCtr) uiCtr->OpenDoubleTimeUI();
        }
        CryHouses();
        co_await engine::wait_seconds(1);
    }
}

// Houses of level 2 to 4 cry at every multiple of their own interval; chicks never do.
void InGameMgr::CryHouses() {
    for (int level = 2; level <= static_cast<int>(HouseActivePool.size()); ++level) {
        const ObjectList placed = HouseActivePool[level - 1];  // a crying house may be destroyed meanwhile
        for (engine::SceneObject* obj : placed) {
            HouseMgr* house = obj->get_component<HouseMgr>();
            // The test for zero or less also guards the modulo from dividing by zero. A house with
            // an interval of 45 cries at seconds 45, 90, 135 and so on.
            if (!house || house->CryingTime <= 0 || playTime % house->CryingTime != 0) continue;
            house->Crying();
            ShowHouseIndiactor(obj);
            if (uiCtr) uiCtr->OnAlarmMsg(AlarmType::house_cry, house->Level, house->number);
            WolfTrackHouse(obj);
        }
    }
}

void InGameMgr::HouseTax() {
    int sum = 0;
    for (auto& level : HouseActivePool) {
        for (engine::SceneObject* obj : level) {
            HouseMgr* house = obj->get_component<HouseMgr>();
            if (!house) continue;
            const int t = house->ActiveTime;
            // A new house pays only for the part of the ten seconds it has stood. Built at second
            // 34 it has ActiveTime 4, so at second 40 a reward of 50 gives 50 * 6 / 10 = 30.
            // Integer division drops fractions.
            const int share = house->reward * (10 - t) / 10;
            sum += share;
            // From the next round on the house pays in full. A value of 10 is kept, and such a
            // house goes on paying nothing.
            if (t != 10) house->ActiveTime = 0;
            // The camera decides only about the coin animation and the floating number; houses out
            // of view have already been added to the sum.
            if (CheckIfObjInCamera(obj)) {
                house->PlayGoldAnimation();
                if (uiCtr) uiCtr->ShowGain(obj->position(), share);
            }
        }
    }
    GainGold(sum);
    // No sound for a round that brought nothing, such as one before the first house.
    if (sum >= 1) PlaySound(MainMusic::houseTax);
}

void InGameMgr::SetRandomCryingTime(HouseMgr* mgr) {
    if (mgr) mgr->CryingTime = world().random().range(30, 200);
}

void InGameMgr::GainGold(int value) {
    // Gold saturates as cash does: a huge gain must not wrap into a debt.
    gold = static_cast<int>(std::clamp<long long>(static_cast<long long>(gold) + value, INT_MIN, INT_MAX));
    if (uiCtr) {
        // The buy button follows the gold both ways. Once the key is owned, gold of GOAL_PAY or
        // more touches nothing, so the button stays hidden.
        uiCtr->UpdateGold(gold);
        if (gold < GOAL_PAY) uiCtr->OnBuyKeyUI(false);
        else if (!HasFinalKey) uiCtr->OnBuyKeyUI(true);
    }
    // The change is the amount asked for, which can differ from the real step when the gold is at
    // its limit.
    world().events().emit("gold", {{"value", gold}, {"change", value}});
}

void InGameMgr::AddPlayTime(int addtime) {
    // The limit moves and the clock does not, so the remaining time grows by addtime while the
    // rhythm of tax and crying is unchanged.
    MAX_PLAYTIME += addtime;
    PlaySound(MainMusic::ad_addtime);
}

void InGameMgr::PlaySound(MainMusic music) {
    if (mainCtr && mainCtr->musicMgr) mainCtr->musicMgr->PlayMusic(music, false);
}

// ---- building and player actions ---------------------------------------------------------------

void InGameMgr::DoAction() {
    if (!uiCtr) return;
    const int level = uiCtr->GetBuildingLevel();
    switch (uiCtr->GetCrrActionType()) {
        case ActionEnum::Trap:
            BuildTrap();
            UpgradeTrapPrice();
            PlaySound(MainMusic::action_trap);
            break;
        case ActionEnum::Tower:
            BuildTower(level);
            PlaySound(MainMusic::action_tower);
            break;
        // Cutting runs over many frames as a routine of its own, which also plays the sound.
        case ActionEnum::Break: BeginCutting(); break;
        case ActionEnum::House:
            BuildHouse(level);
            PlaySound(MainMusic::action_house);
            break;
        case ActionEnum::None: break;
    }
}

engine::vec3 InGameMgr::PlacementPoint() const {
    return playerCtr ? playerCtr->GetNextPlayerPosition() : engine::vec3{};
}

engine::SceneObject* InGameMgr::TakeFromPool(ObjectList& pool, ObjectList& active, engine::vec3 pos) {
    // The pool must not be empty: front on an empty list is undefined, so each caller tests for
    // that first.
    engine::SceneObject* obj = pool.front();
    pool.pop_front();
    obj->set_active(true);
    obj->set_position(pos);
    active.push_back(obj);
    return obj;
}

bool InGameMgr::ReturnToPool(engine::SceneObject* obj, ObjectList& pool, ObjectList& active) {
    auto it = std::find(active.begin(), active.end(), obj);
    if (it == active.end()) return false;  // already back: a second removal must not list it twice
    active.erase(it);
    obj->set_active(false);
    // Put at the front, so the object returned last is the next one taken.
    pool.push_front(obj);
    return true;
}

bool InGameMgr::Refuse(int price) {
    // True means the player cannot pay and has been told how much is missing: a price of 300
    // against 120 gold reports 180. No gold is taken here, which is left to the caller.
    if (gold >= price) return false;
    if (uiCtr) uiCtr->OnAlarmMsg(AlarmType::donothave_money, price - gold);
    return true;
}

void InGameMgr::BuildHouse(int level) {
    if (level < 1 || level > static_cast<int>(HousePool.size())) return;
    const int i = level - 1;
    // House pools do not grow, unlike those for towers and traps, so an empty one ends the build
    // before any gold is taken.
    if (HousePool[i].empty()) {
        if (uiCtr) uiCtr->OnAlarmMsg(AlarmType::cannotmakeHouse, -1);
        return;
    }
    if (Refuse(HOUSE_PAYS[i])) return;
    GainGold(-HOUSE_PAYS[i]);
    engine::SceneObject* obj = TakeFromPool(HousePool[i], HouseActivePool[i], PlacementPoint());
    if (HouseMgr* house = obj->get_component<HouseMgr>()) {
        // Remembers how far into the current ten-second round the house was built, from 0 to 9,
        // for its first share in HouseTax.
        house->ActiveTime = playTime % 10;
        if (level >= 2) SetRandomCryingTime(house);
    }
    const int count = static_cast<int>(HouseActivePool[i].size());
    if (uiCtr) {
        uiCtr->SetHouseStatusText(level, count);
        // Ten is the size each house pool is created with, so none of this level is left to place.
        if (count == 10) uiCtr->SetCannotUseActionBtn(true);
    }
}

void InGameMgr::BuildTower(int level) {
    if (level < 1 || level > static_cast<int>(TowerPool.size())) return;
    const int i = level - 1;
    if (Refuse(TOWER_PAYS[i])) return;
    GainGold(-TOWER_PAYS[i]);
    // Towers have no fixed limit: an exhausted pool gets five more from the same template.
    if (TowerPool[i].empty()) MakeObjectPool(BuildItem::Tower, 5, TowerTemplates[i], TowerRoots[i], TowerPool[i]);
    if (TowerPool[i].empty()) return;
    TakeFromPool(TowerPool[i], TowerActivePool[i], PlacementPoint() + engine::vec3{0, 0.2f, 0});
    UpgradeTowerPrice();
}

void InGameMgr::UpgradeTowerPrice() {
    int& p = TOWER_PAYS[0];
    // The step grows with the price: 450 goes to 500, 500 to 600, 1000 to 1200 and 2000 to 2500.
    p += p < 500 ? 50 : p < 1000 ? 100 : p < 2000 ? 200 : 500;
    if (uiCtr) {
        uiCtr->UpdateActionPay(p);
        uiCtr->UpdateTowerPay(TOWER_PAYS);  // the price list and the level chooser follow
    }
}

void InGameMgr::BuildTrap() {
    if (Refuse(TRAP_PAY)) return;
    GainGold(-TRAP_PAY);
    if (TrapPool.empty()) MakeObjectPool(BuildItem::Trap, 5, TrapTemplate, TrapRoot, TrapPool);
    if (TrapPool.empty()) return;
    TakeFromPool(TrapPool, ActiveTrapPool, PlacementPoint());
}

void InGameMgr::UpgradeTrapPrice() {
    int& p = TRAP_PAY;
    // Here too the step follows the price: 45 goes to 50, 50 to 60, 100 to 120, 300 to 350 and
    // 1000 to 1100.
    p += p < 50 ? 5 : p < 100 ? 10 : p < 300 ? 20 : p < 1000 ? 50 : 100;
    if (uiCtr) {
        uiCtr->UpdateActionPay(p);
        uiCtr->UpdateTrapPay(p);
    }
}

void InGameMgr::BuildPoo(engine::vec3 position) {
    // No price is checked and no alarm raised, as this is not a purchase of the player's.
    if (PooPool.empty()) MakeObjectPool(BuildItem::Poo, 5, PooTemplate, PooRoot, PooPool);
    if (PooPool.empty()) return;
    TakeFromPool(PooPool, PooActivePool, position);
}

void InGameMgr::DestroyObject(engine::SceneObject* obj, TouchedObject type) {
    if (!obj) return;
    switch (type) {
        case TouchedObject::House: {
            HouseMgr* house = HouseOf(obj);
            if (!house) return;
            // The pool lists and dyingHouses hold house roots, so whatever part was touched is
            // turned into its root before any comparison.
            engine::SceneObject* root = &house->object();
            // A house touched again in its dying second is already on its way back to the pool.
            if (IsHouseDying(root)) return;
            // Listed before the routine starts, so a second contact is turned away from the first
            // moment on.
            dyingHouses.push_back(root);
            launch(DestroyAfterFewSecond(root, TouchedObject::House));
            break;
        }
        // Traps and droppings go back at once. A repeated call is harmless because ReturnToPool
        // finds the object gone from the active list.
        case TouchedObject::Trap: ReturnToPool(obj, TrapPool, ActiveTrapPool); break;
        case TouchedObject::Poo: ReturnToPool(obj, PooPool, PooActivePool); break;
        case TouchedObject::Roulette: obj->set_active(false); break;
        default: break;
    }
}

bool InGameMgr::IsHouseDying(const engine::SceneObject* house) const {
    return std::find(dyingHouses.begin(), dyingHouses.end(), house) != dyingHouses.end();
}

engine::Routine InGameMgr::DestroyAfterFewSecond(engine::SceneObject* obj, TouchedObject type) {
    if (type != TouchedObject::House) co_return;
    HouseMgr* house = obj->get_component<HouseMgr>();
    house->Die(true);
    // During this second the house is still in the active list, so it counts for the level and can
    // be taxed.
    co_await engine::wait_seconds(1);
    // Taken off the dying list before it returns to the pool, with no wait between. Left on it,
    // the house could not be destroyed again after its next placing.
    std::erase(dyingHouses, obj);
    const int level = house->Level;
    if (level < 1 || level > static_cast<int>(HousePool.size())) co_return;
    ReturnToPool(obj, HousePool[level - 1], HouseActivePool[level - 1]);
    // Restores the living look while the house is inactive, so it appears whole the next time it
    // is placed.
    house->Die(false);
    if (uiCtr) uiCtr->SetHouseStatusText(level, static_cast<int>(HouseActivePool[level - 1].size()));
}

void InGameMgr::DestroyObject(engine::vec3 position, TouchedObject type) {
    if (type != TouchedObject::Tree || !treeTile) return;
    engine::vec3i cell = treeTile->world_to_cell(position);
    // The world position may carry some depth; tiles are removed from layer 0.
    cell.z = 0;
    treeTile->remove_tile(cell);
    // The navigation around the tree is refreshed after the tile is gone, so that paths can take
    // the opened cell into account.
    UpdateMapColliders(position);
}

void InGameMgr::BuyFinalKey() {
    if (gold <= GOAL_PAY - 1) {
        if (uiCtr) uiCtr->OnAlarmMsg(AlarmType::donothave_money, GOAL_PAY - gold);
        return;
    }
    GainGold(-GOAL_PAY);
    HasFinalKey = true;
    PlaySound(MainMusic::key_bought);
    if (uiCtr) {
        uiCtr->OpenFinalGoalDoor();
        // GainGold ran above while HasFinalKey was still false, and with GOAL_PAY or more left
        // over it switched the buy button on. This call hides it for good.
        uiCtr->OnBuyKeyUI(false);
    }
    launch(ShowHouseDirection());
    // Bought while standing at the door: no new touch will come, the entry starts now.
    if (playerCtr && playerCtr->IsAtGoal()) WaitForEnterHouse();
}

void InGameMgr::DiscountHouses(int by) {
    // Discounts stop at a price of 0: a house is never paid for by building it.
    for (int& p : HOUSE_PAYS) p = std::max(0, p - by);
    if (uiCtr) uiCtr->UpdateHousePay(HOUSE_PAYS);
}

void InGameMgr::DiscountTowers(int by) {
    for (int& p : TOWER_PAYS) p = std::max(0, p - by);
    if (uiCtr) uiCtr->UpdateTowerPay(TOWER_PAYS);
}

void InGameMgr::SpeedUpPlayer(float by) {
    if (playerCtr) playerCtr->SetPlayerSpeed(playerCtr->GetPlayerSpeed() + by);
}

void InGameMgr::ShowAlarm(AlarmType type, int subnumber) {
    if (uiCtr) uiCtr->OnAlarmMsg(type, subnumber);
}

void InGameMgr::ShowAlarm(AlarmType type, int subnum1, int subnum2) {
    if (uiCtr) uiCtr->OnAlarmMsg(type, subnum1, subnum2);
}

void InGameMgr::OpenRouletteAdPanel() {
    if (uiCtr) uiCtr->OpenRouletteAdPanel();
}

void InGameMgr::SweatPlayer() {
    if (playerCtr) playerCtr->SweatForSeconds();
}

int InGameMgr::GetActiveHouseCount(int level) const {
    if (level < 1 || level > static_cast<int>(HouseActivePool.size())) return 0;
    return static_cast<int>(HouseActivePool[level - 1].size());
}

engine::SceneObject* InGameMgr::GetPlayerTransform() const { return playerCtr ? &playerCtr->object() : nullptr; }

void InGameMgr::UpdateMapColliders(engine::vec3 pos) {
    if (mapAstar) mapAstar->refresh(engine::Bounds{pos, engine::vec3{3, 3, 0}});
}

// ---- wolf dispatch and the birds ---------------------------------------------------------------

void InGameMgr::KillWolf(engine::SceneObject* obj) {
    if (!obj) return;
    // The wolf is only switched off and keeps its place in WolfActivePool, so code walking that
    // list can meet inactive wolves.
    obj->set_active(false);
    ++wolfKillCount;
    // The bounty rises with each kill of the stage: 1000, then 2000, then 3000.
    GainGold(wolfKillCount * 1000);
    if (uiCtr) uiCtr->OnAlarmMsg(AlarmType::killWolf, wolfKillCount * 1000);
    launch(ReviveAfterFewSeconds(obj));
}

engine::Routine InGameMgr::ReviveAfterFewSeconds(engine::SceneObject* obj) {
    co_await engine::wait_seconds(5);
    if (uiCtr) uiCtr->OnAlarmMsg(AlarmType::RevivieWolf, -1);
    obj->set_active(true);
    // A revived wolf is given one and a half times MAX_HEALTH, with the fraction dropped: 5
    // becomes 7.
    if (WolfMgr* wolf = WolfOf(obj)) wolf->ActiveWolf(static_cast<int>(static_cast<float>(wolf->MAX_HEALTH) * 1.5f));
}

void InGameMgr::WolfTrackHouse(engine::SceneObject* house) {
    if (house) {
        const engine::vec3 p = house->position();
        char text[96];
        // snprintf keeps within the buffer and cuts off a longer line.
        std::snprintf(text, sizeof text, "postion =(%.1f, %.1f, %.1f)", p.x, p.y, p.z);
        world().log().info(text);
    }
    if (WolfActivePool.empty()) return;
    // One wolf answers a crying house, the first in the active list.
    if (WolfMgr* wolf = WolfOf(WolfActivePool.front())) wolf->TrackHouse(house);
}

void InGameMgr::TrackingWolf() {
    for (engine::SceneObject* root : WolfActivePool) {
        WolfMgr* wolf = WolfOf(root);
        // Wolves are asked in list order until one accepts the player as its target.
        const bool accepted = wolf && wolf->TrackUserPlace(GetPlayerTransform());
        if (uiCtr) uiCtr->OnAlarmMsg(AlarmType::TrackWolf, -1);
        if (accepted) return;
    }
}

void InGameMgr::RandomTrackWolf() {
    // Draws of 0 to 9 out of a hundred pass, so one cut tree in ten gives the player away.
    if (world().random().range(0, 100) > 9) return;
    for (engine::SceneObject* root : WolfActivePool) {
        WolfMgr* wolf = WolfOf(root);
        if (wolf && wolf->TrackUserPlace(GetPlayerTransform())) {
            if (uiCtr) uiCtr->OnAlarmMsg(AlarmType::cutWolfTree, -1);
            return;
        }
    }
}

// One bird alert in every 30 seconds of play, at a random second of the window. The check fires on
// passing that second, not only on meeting it, so a skipped value of the clock cannot lose the
// alert for the rest of the stage.
engine::Routine InGameMgr::BirdTracking() {
    int r = world().random().range(0, 30);
    int k = 0;
    for (;;) {
        // With r = 12 the first alert comes at second 12. A new r = 5 with k = 1 puts the next at
        // 35, and r = 20 with k = 2 the one after at 80.
        if (r + 30 * k <= playTime) {
            BirdTrack();
            r = world().random().range(0, 30);
            ++k;
        }
        co_await engine::wait_seconds(1);
    }
}

void InGameMgr::BirdTrack() {
    const int birds = crrMap.BirdCount;
    if (birds < 1 || wolfTrackSpotList.empty()) return;
    world().log().info("birds look around at second " + std::to_string(playTime));
    // Moves on only when a bird has seen something, so each sighting goes to another wolf. If the
    // second of three birds sees nothing, the first and third send wolves 0 and 1.
    size_t w = 0;
    for (int b = 0; b < birds && w < WolfActivePool.size(); ++b) {
        const int spot = world().random().range(0, static_cast<int>(wolfTrackSpotList.size()));
        const engine::vec3 p = wolfTrackSpotList[spot]->position();
        engine::SceneObject* seen = nullptr;
        // The player comes before houses: a bird that sees both reports the player.
        if (FindPlayerInDistance(p, 5)) seen = GetPlayerTransform();
        else seen = FindHouseInDistance(p, 5);
        if (!seen) continue;
        if (WolfMgr* wolf = WolfOf(WolfActivePool[w])) wolf->TrackUserPlace(seen);
        ++w;
    }
}

bool InGameMgr::FindPlayerInDistance(engine::vec3 pos, float distance) const {
    if (!playerCtr) return false;
    return engine::distance(pos.xy(), playerCtr->object().position().xy()) < distance;
}

engine::SceneObject* InGameMgr::FindHouseInDistance(engine::vec3 pos, float distance) const {
    // Starting at the search radius rules out houses farther away. Each nearer one then tightens
    // the limit, and of two equally near the later wins.
    float best = distance;
    engine::SceneObject* result = nullptr;
    for (auto& level : HouseActivePool) {
        for (engine::SceneObject* house : level) {
            const float d = engine::distance(house->position().xy(), pos.xy());
            if (d <= best) {
                result = house;
                best = d;
            }
        }
    }
    return result;
}

void InGameMgr::SwapWolfTrackArray(int i, int j) {
    if (i == j) return;
    std::swap(wolfTrackSpotList.at(i), wolfTrackSpotList.at(j));
}

// Hands out the stage's own list and not a copy, so a caller that reorders it changes what the
// birds draw from and what later readers get.
std::vector<engine::SceneObject*>& InGameMgr::GetWolfTrackList() {
    world().log().info(std::to_string(wolfTrackSpotList.size()));
    return wolfTrackSpotList;
}

// ---- end of the stage --------------------------------------------------------------------------

void InGameMgr::ClearGame() {
    // The first ending stands: a stage already lost cannot be won by an entry that was still
    // running, and a won one is not paid again.
    if (isCleared || isFailed) return;
    isCleared = true;
    stop(gameRoutine);
    stop(birdRoutine);
    // One cash for each full hundred gold and ten for each standing house: 5230 gold and 7 houses
    // give 52 + 70 = 122.
    ResultReward = gold / 100;
    for (auto& level : HouseActivePool) ResultReward += 10 * static_cast<int>(level.size());
    if (uiCtr) uiCtr->OpenGameResultPanel(true, ResultReward);
    if (mainCtr) {
        // The reward and the progress land together: a kill between them must not pay a clear twice.
        engine::SettingsStore::Batch together(world().settings());
        mainCtr->GainCash(ResultReward);
        mainCtr->ClearCrrStage();
    }
    PlaySound(MainMusic::gameClear);
    // Freezes the stage behind the result panel; GoLobby sets the scale back to 1.
    world().set_time_scale(0);
    world().events().emit("result", {{"won", true}, {"reward", ResultReward}});
}

void InGameMgr::FailGame() {
    // Reported again before the player answered the result panel (both contact paths of one wolf,
    // two wolves in one physics step): the stage is already lost and paid for.
    if (isFailed || isCleared) return;
    isFailed = true;
    world().set_time_scale(0);
    if (!isTimedOut) world().device().vibrate(world().time().real_time);  // caught: the view shakes
    if (mainCtr) mainCtr->GainCash(50);
    if (uiCtr) {
        if (isTimedOut) {
            uiCtr->OpenTimeOutPanel(50);
        } else {
            uiCtr->OpenGameResultPanel(false, 50);
            // Asked after the 50 have been added, so they count towards the price of the revival.
            uiCtr->SetCashReviveAffordable(mainCtr && mainCtr->Cash >= REVIVE_PAY);
        }
    }
    PlaySound(MainMusic::gameOver);
    world().events().emit("result", {{"won", false}, {"reward", 50}, {"cause", isTimedOut ? "time" : "wolf"}});
}

void InGameMgr::TimeOutGame() {
    if (isFailed || isCleared) return;
    // Set before FailGame, which picks the panel, the vibration and the reported cause by this
    // flag.
    isTimedOut = true;
    FailGame();
}

void InGameMgr::RevivePlayer() {
    // After a time-out the clock would fail the stage again at its next tick: nothing to revive.
    if (isTimedOut) return;
    if (uiCtr) uiCtr->CloseGameResultPanel();
    PlaySound(MainMusic::ad_revive);
    world().set_time_scale(1);
    // Wolves are moved away first, since the one that caught the player would otherwise still be
    // on the spot.
    for (engine::SceneObject* root : WolfActivePool)
        if (WolfMgr* wolf = WolfOf(root)) wolf->SetRandomPosition();
    // Cleared last: while it is set FailGame ignores contacts, so none reported during the steps
    // above can end the stage again.
    isFailed = false;
}

void InGameMgr::ReviveWithMoney() {
    // The time-out is tested here too, because RevivePlayer would turn back after the cash was
    // already taken.
    if (!mainCtr || mainCtr->Cash < REVIVE_PAY || isTimedOut) return;
    mainCtr->GainCash(-REVIVE_PAY);
    RevivePlayer();
}

void InGameMgr::ShowAD(int code) {
    if (code == static_cast<int>(AdMode::ReviveAD) && isTimedOut) return;  // an advert for nothing
    if (adCtr) adCtr->ShowRewarded(code);
}

void InGameMgr::GiveDoubleReward() {
    // ClearGame has already paid this reward once, so paying it again doubles it.
    if (mainCtr) mainCtr->GainCash(ResultReward);
    GoLobby();
}

void InGameMgr::GoLobby() {
    world().set_time_scale(1);
    if (mainCtr) {
        engine::show(mainCtr->SettingPage, false);
        mainCtr->GoLobby();
    }
}

void InGameMgr::OpenSetting() {
    if (mainCtr) {
        mainCtr->SetHomeBtnActive(true);
        engine::show(mainCtr->SettingPage, true);
    }
    // Stops the stage while the settings are open, along with the clock, which counts game time.
    world().set_time_scale(0);
}

void InGameMgr::WireAdRewards() {
    if (!adCtr) return;
    // The adverts belong to the front end and know nothing of the stage, so each reward is handed
    // over as a callback. The destructor takes them back through ClearStageRewards.
    adCtr->AddPlayTimeReward = [this](int seconds) {
        AddPlayTime(seconds);
        if (uiCtr) uiCtr->CloseDoubleTimeUI();
    };
    adCtr->ReviveReward = [this] { RevivePlayer(); };
    adCtr->RulletReward = [this] {
        if (uiCtr) uiCtr->OpenRoulette();
    };
    adCtr->RewardDoubleReward = [this] { GiveDoubleReward(); };
}

// ---- tree cutting and entering the goal --------------------------------------------------------

void InGameMgr::BeginCutting() {
    // One cut at a time: a press during a running cut must not restart the bar or launch a second
    // routine.
    if (!playerCtr || running(CutTreeRoutine)) return;
    if (playerCtr->GetCrrTouchedObj() != TouchedObject::Tree) return;
    if (!playerCtr->GetIfIsTouched(playerCtr->GetCurrentTouchedTree())) return;
    CutTreeRoutine = launch(WaitForCuttingTree());
}

void InGameMgr::StartBar(const std::string& icon) {
    if (SliderImage) SliderImage->sprite = icon;
    if (cutTreeBar) {
        engine::show(&cutTreeBar->object(), true);
        // Cutting and entering share this bar, so the progress of an earlier action has to be
        // wiped before the new one fills it.
        cutTreeBar->value = 0;
    }
}

// Each frame the shared bar fills by its share of two seconds of game time: the player sees the
// work done grow, and the action ends when the bar is full.
void InGameMgr::FillBar() {
    // At 60 frames a second each frame adds about 0.0083, which fills the bar in some 120 frames.
    if (cutTreeBar) cutTreeBar->value += static_cast<float>(0.5 * world().time().frame_delta);
}

// A stage without a bar counts as full, so the action ends after its first frame and does not wait
// forever.
bool InGameMgr::BarFull() const { return !cutTreeBar || cutTreeBar->value >= 1; }

void InGameMgr::HideBar() {
    if (cutTreeBar) engine::show(&cutTreeBar->object(), false);
}

engine::Routine InGameMgr::WaitForCuttingTree() {
    StartBar(goldImage);
    PlaySound(MainMusic::action_cutTree);
    playerCtr->ActionCutTree(true);
    do {
        FillBar();
        co_await engine::end_of_frame();
    } while (!BarFull());
    // Done while the handle is still set, so BeginCutting cannot launch another cut until this one
    // has been settled.
    CutTree();
    playerCtr->ActionCutTree(false);
    HideBar();
    CutTreeRoutine = {};
    co_await engine::next_frame();
}

void InGameMgr::CutTree() {
    if (!playerCtr || playerCtr->GetCrrTouchedObj() != TouchedObject::Tree) return;
    const engine::vec3i cell = playerCtr->GetCurrentTouchedTree();
    // The touch is tested again because two seconds have passed since BeginCutting looked.
    if (!playerCtr->GetIfIsTouched(cell)) return;
    if (treeTile) {
        treeTile->remove_tile(cell);
        if (uiCtr) {
            uiCtr->ShowStump(treeTile->cell_center(cell));
            uiCtr->ShowGain(treeTile->cell_center(cell), 50);
        }
    }
    // Paid even in a stage without a tile map, where there is no tile to remove or stump to show.
    GainGold(50);
    RandomTrackWolf();
    // The next press of the action button cuts the next tree he stands against.
    if (!playerCtr->TouchNextTree()) playerCtr->SetIsTouched(false);
}

void InGameMgr::StopCutting() {
    HideBar();
    if (playerCtr) playerCtr->ActionCutTree(false);
    // The stopped routine does not reach its own clean-up, so the bar, the animation and the
    // handle are reset here.
    stop(CutTreeRoutine);
    CutTreeRoutine = {};
}

void InGameMgr::WaitForEnterHouse() {
    // Both touching the door and buying the key beside it can ask for this; a running entry is
    // left to finish.
    if (!running(waitenterRoutine)) waitenterRoutine = launch(WaitForEnterHome());
}

engine::Routine InGameMgr::WaitForEnterHome() {
    StartBar(homeImage);
    PlaySound(MainMusic::door_enter);
    do {
        FillBar();
        co_await engine::end_of_frame();
    } while (!BarFull());
    // Does nothing if the stage was lost while the bar was filling.
    ClearGame();
    HideBar();
    waitenterRoutine = {};
    co_await engine::next_frame();
}

void InGameMgr::StopEnterRoutine() {
    stop(waitenterRoutine);
    waitenterRoutine = {};
    // Progress is not kept: the next entry begins at 0 through StartBar.
    HideBar();
}

// ---- off-screen markers ------------------------------------------------------------------------

inline WolfMgr* InGameMgr::ActiveWolfAt(size_t k) {
    engine::SceneObject* root = WolfActivePool[k];
    engine::SceneObject* body = root ? root->child(0) : nullptr;
    if (foundWolves.size() < WolfActivePool.size()) foundWolves.resize(WolfActivePool.size());
    FoundWolf& found = foundWolves[k];
    // The component found for a root is remembered together with its body and looked up again only
    // if the first child has changed or nothing was found before. This spares a search for every
    // wolf on each physics step. The index k must be below the size of WolfActivePool.
    if (!found.mgr || found.body != body) found = {body, WolfOf(root)};
    return found.mgr;
}

// Every physics step: a marker for each hunting wolf, growing as the wolf comes closer.
void InGameMgr::on_physics_step() {
    const size_t n = WolfActivePool.size();
    // Wolf k uses marker k; wolves beyond the number of markers go without one.
    for (size_t k = 0; k < n && k < WolfIndicators.size(); ++k) {
        engine::SceneObject* marker = WolfIndicators[k];
        WolfMgr* wolf = ActiveWolfAt(k);
        if (!marker) continue;
        if (!wolf || !wolf->isIndicatorOn) {
            marker->set_active(false);
            continue;
        }
        const engine::vec3 player = playerCtr ? playerCtr->object().position() : engine::vec3{};
        const float d = engine::distance(player, wolf->object().position());
        // At distance 5 the marker has scale 1, at 10 it has 0.5, and from 15 on it has shrunk to
        // nothing.
        const float scale = std::max(1.5f - 0.1f * d, 0.0f);
        marker->set_active(true);
        marker->set_local_scale({scale, scale, 1});
        // Comes after the scale, which it needs to work out the marker's size on screen. It also
        // hides the marker again when the wolf itself is in view.
        UpdateTargetIconPosition(&wolf->object(), marker);
    }
    for (size_t k = n; k < WolfIndicators.size(); ++k) engine::show(WolfIndicators[k], false);
    // One chasing wolf is enough for the warning: the rest are not visited.
    bool chased = false;
    for (size_t k = 0; k < WolfActivePool.size() && !chased; ++k) {
        const WolfMgr* wolf = ActiveWolfAt(k);
        // Killed wolves stay listed until they revive, so an inactive one must not raise the
        // warning.
        chased = wolf && WolfActivePool[k]->active() && wolf->curTrackingMode == WolfMgr::TrackMode::PlayerTracking;
    }
    if (uiCtr) {
        uiCtr->SetChaseWarning(chased);
        uiCtr->UpdatePlacement(PlacementPoint(), CanAffordMainAction());
    }
}

// Whether the gold pays for the main action at its level (and, for houses, one of the level is left).
bool InGameMgr::CanAffordMainAction() const {
    if (!uiCtr) return false;
    // Levels count from 1 and the price tables from 0. A level of 0 gives -1, which the range
    // tests turn down.
    const int i = uiCtr->GetBuildingLevel() - 1;
    switch (uiCtr->GetCrrActionType()) {
        case ActionEnum::House:
            return i >= 0 && i < HOUSE_NUMBER && i < static_cast<int>(HousePool.size()) && !HousePool[i].empty() &&
                   gold >= HOUSE_PAYS[i];
        case ActionEnum::Tower: return i >= 0 && i < TOWER_NUMBER && gold >= TOWER_PAYS[i];
        case ActionEnum::Trap: return gold >= TRAP_PAY;
        // The remaining actions cost no gold.
        default: return true;
    }
}

bool InGameMgr::CheckIfObjInCamera(engine::SceneObject* obj) const {
    const engine::Camera* camera = world().main_camera();
    if (!obj || !camera) return false;
    const engine::vec3 p = camera->world_to_viewport(obj->position());
    // Viewport coordinates run from 0 to 1 across the screen, and z is positive in front of the
    // camera. A point exactly on the border counts as outside.
    return p.x > 0 && p.x < 1 && p.y > 0 && p.y < 1 && p.z > 0;
}

void InGameMgr::UpdateTargetIconPosition(engine::SceneObject* obj, engine::SceneObject* indicator) {
    const engine::Camera* camera = world().main_camera();
    if (!obj || !indicator || !camera) return;
    if (CheckIfObjInCamera(obj)) {
        indicator->set_active(false);
        return;
    }
    indicator->set_active(true);
    engine::vec3 p = camera->world_to_viewport(obj->position());
    // Behind the camera the projection is mirrored, so it is flipped back and pushed out to the
    // border. A point at (0.7, 0.4, -2) becomes (0.3, 0.6, 0) and then (0.5, 1, 0), on the edge at
    // y = 1.
    if (p.z < 0) p = Vector3Maxamize({1 - p.x, 1 - p.y, 0});
    const engine::vec3 s = camera->viewport_to_screen(p);
    const float w = engine::Camera::screen_width, h = engine::Camera::screen_height;
    auto clamp = [](float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; };
    // Keeps the marker m_edgeBuffer away from every side, however far off the target is.
    engine::vec2 at{clamp(s.x, m_edgeBuffer, w - m_edgeBuffer), clamp(s.y, m_edgeBuffer, h - m_edgeBuffer)};
    // On the edge but never over a control: the HUD moves it inward until it is clear.
    if (const auto* look = indicator->get_component<engine::Widget>(); look && uiCtr) {
        const engine::vec3 scale = indicator->local_scale();
        const engine::vec2 size{look->size.x * scale.x, look->size.y * scale.y};
        at = uiCtr->ClearOfControls(at, size);
    }
    indicator->set_position({at.x, at.y, s.z});
}

// Scales a point so that its largest component is 1. A point without a positive component
// stays as it is: dividing by 0 would throw the marker to infinity.
engine::vec3 InGameMgr::Vector3Maxamize(engine::vec3 v) {
    float m = 0;
    if (v.x > m) m = v.x;
    if (v.y > m) m = v.y;
    if (v.z > m) m = v.z;
    if (m <= 0) return v;
    return v / m;
}

void InGameMgr::ShowHouseIndiactor(engine::SceneObject* obj) {
    // An earlier timer still running would switch the new marker off too soon, so it is stopped
    // and the second starts afresh.
    if (HouseIndicatorRoutine) stop(HouseIndicatorRoutine);
    UpdateTargetIconPosition(obj, houseIndicator);
    HouseIndicatorRoutine = launch(OffAfterFewSeconds(1));
}

engine::Routine InGameMgr::OffAfterFewSeconds(float time) {
    co_await engine::wait_seconds(time);
    engine::show(houseIndicator, false);
}

// The goal marker blinks, half a second on and two seconds off, for the rest of the stage.
engine::Routine InGameMgr::ShowHouseDirection() {
    for (;;) {
        engine::show(GoalIndicator, true);
        // Follows the show call because it may hide the marker again: with the goal in view there
        // is nothing to point to.
        UpdateTargetIconPosition(FinalGoal, GoalIndicator);
        co_await engine::wait_seconds(0.5);
        engine::show(GoalIndicator, false);
        co_await engine::wait_seconds(2);
    }
}

// ---- developer console -------------------------------------------------------------------------

namespace {

// Without a tile map (a bare test stage), a square no farm outgrows.
constexpr float kBareArea = 1000;
constexpr float kAreaMargin = 20;

}  // namespace

InGameMgr::Area InGameMgr::ConsoleArea() const {
    if (!treeTile || treeTile->cell_bounds().size.x <= 0 || treeTile->cell_bounds().size.y <= 0)
        return {-kBareArea, -kBareArea, kBareArea, kBareArea};
    const engine::BoundsInt& b = treeTile->cell_bounds();
    const engine::vec3 lo = treeTile->cell_to_world({b.x_min(), b.y_min(), 0});
    const engine::vec3 hi = treeTile->cell_to_world({b.x_max(), b.y_max(), 0});
    // The smaller and larger of each pair are sorted out here because the layout of the map may
    // turn the low cell corner into the higher world coordinate.
    return {std::min(lo.x, hi.x) - kAreaMargin, std::min(lo.y, hi.y) - kAreaMargin, std::max(lo.x, hi.x) + kAreaMargin,
            std::max(lo.y, hi.y) + kAreaMargin};
}

void InGameMgr::RegisterConsole() {
    engine::Console& console = world().console();
    console.add(
        "gold",
        [this](const std::vector<std::string>& args) -> std::string {
            std::optional<int> n = args.size() == 1 ? engine::console_args::whole(args[0]) : std::nullopt;
            if (!n) return "usage: gold N (a whole number)";
            // Adds to the gold and does not set it; a negative number takes some away.
            GainGold(*n);
            return "";
        },
        this);
    console.add(
        "teleport", [this](const std::vector<std::string>& args) { return Teleport(args); }, this);
    console.add(
        "time-scale",
        [this](const std::vector<std::string>& args) -> std::string {
            // Beyond 100 a frame would run its whole budget of physics steps anyway.
            std::optional<float> s = args.size() == 1 ? engine::console_args::number(args[0], 0, 100) : std::nullopt;
            if (!s) return "usage: time-scale S (from 0 to 100)";
            world().set_time_scale(*s);
            return "";
        },
        this);
}

std::string InGameMgr::Teleport(const std::vector<std::string>& args) {
    const char* usage = "usage: teleport X Y | teleport goal | teleport spot I";
    if (!playerCtr) return "teleport: the stage has no player";
    engine::vec3 to;
    // The named forms are tried before the coordinates, since "spot I" has two arguments just as X
    // Y has.
    if (args.size() == 1 && args[0] == "goal") {
        if (!FinalGoal) return "teleport: the stage has no goal";
        to = FinalGoal->position();
    } else if (args.size() == 2 && args[0] == "spot") {
        std::optional<int> spot = engine::console_args::whole(args[1]);
        if (!spot) return usage;
        const int i = *spot;
        if (i < 0 || i >= static_cast<int>(wolfTrackSpotList.size()))
            return "teleport: spot " + args[1] + " does not exist (0.." +
                   std::to_string(static_cast<int>(wolfTrackSpotList.size()) - 1) + ")";
        to = wolfTrackSpotList[i]->position();
    } else if (args.size() == 2) {
        // Coordinates are limited to the map plus its margin, so a mistyped number does not send
        // the player far away from the farm.
        const Area a = ConsoleArea();
        std::optional<float> x = engine::console_args::number(args[0], a.x_min, a.x_max);
        std::optional<float> y = engine::console_args::number(args[1], a.y_min, a.y_max);
        if (!x || !y)
            return "teleport: X and Y must be numbers within the map (" + std::to_string(a.x_min) + ".." +
                   std::to_string(a.x_max) + ", " + std::to_string(a.y_min) + ".." + std::to_string(a.y_max) + ")";
        to.x = *x;
        to.y = *y;
    } else {
        return usage;
    }
    // Depth is kept from the player, so a target's own z does not change how he is layered.
    playerCtr->object().set_position({to.x, to.y, playerCtr->object().position().z});
    return "";
}
