/*
 * Takes a fresh snapshot of the game on each look() and keeps nothing between looks. The front-end
 * panels are read in any scene; the stage part is filled in only while a stage is attached, and
 * otherwise keeps the defaults of Sight. Within the stage part the camera is read before the
 * wolves, because which wolves are reported depends on what the view covers.
 */
#include "app/autoplay/Perception.hpp"

#include <cmath>
#include <cstdlib>

#include "actors/PlayerManager.hpp"
#include "engine/camera.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "shell/MainController.hpp"
#include "stage/HouseMgr.hpp"
#include "stage/InGameMgr.hpp"
#include "wolves/WolfMgr.hpp"

namespace app {
namespace {

engine::vec2 Flat(engine::vec3 p) { return {p.x, p.y}; }

// The stage's global pointer counts only while its object is attached; everything here that reads
// the stage goes through this check.
const InGameMgr* Stage() {
    const InGameMgr* s = GameFramework::gameMgr;
    return s && s->object_is_attached() ? s : nullptr;
}

bool Visible(const engine::SceneObject* obj) { return obj && obj->active(); }

}  // namespace

bool Perception::shown(const char* name) const { return world_.find(name) != nullptr; }

Sight Perception::look() const {
    Sight s;
    s.scene = world_.scenes().active_name();
    look_at_front(s);
    // The scene's name alone is not enough, as look_at_stage() dereferences Stage() without a
    // check of its own.
    if (s.scene == "InGame" && Stage()) look_at_stage(s);
    return s;
}

void Perception::look_at_front(Sight& s) const {
    s.first_run_panel = shown("FirstToonPanel");
    s.tutorial = shown("TutorialPanel");
    s.tutorial_next = shown("TutorialNextPage");
    s.tutorial_start = shown("TutorialStart");
    s.tutorial_close = shown("CloseTutorial");
    s.advert_page = shown("doubleMoneyAdPage");
    s.lobby = shown("LobbyUI");
    s.setting_page = shown("SettingPage");
}

void Perception::look_at_stage(Sight& s) const {
    const InGameMgr& st = *Stage();
    const InGameUIMgr* ui = st.uiCtr;
    const PlayerManager* player = st.playerCtr;
    // Leaves in_stage false, so a stage without its UI or its player reads as no stage at all.
    if (!ui || !player) return;
    s.in_stage = true;

    // The HUD.
    s.result_panel = Visible(ui->GameResultPanel);
    s.won = s.result_panel && Visible(ui->WinImage);
    // There is no separate sign of defeat read here: a result panel without the win image means
    // lost.
    s.lost = s.result_panel && !s.won;
    s.double_time_panel = Visible(ui->doubleTimePanel);
    s.roulette_offer = Visible(ui->RouletteAdPanel);
    s.roulette_panel = Visible(ui->roulettePanel);
    s.key_offer = Visible(ui->KeySellerUI);
    s.has_key = st.HasFinalKey;  // the door shows open
    s.bar_shown = st.cutTreeBar && Visible(&st.cutTreeBar->object());
    s.gold = st.gold;
    s.kills = st.wolfKillCount;
    s.play_time = st.playTime;
    s.max_play_time = st.MAX_PLAYTIME;
    // The reward is parsed from the label; text that does not start with a number gives 0.
    if (ui->GameRewardText) s.reward = std::atoi(ui->GameRewardText->text.c_str());
    s.trap_price = st.TRAP_PAY;
    s.house_price = st.HOUSE_PAYS;
    s.tower_price = st.TOWER_PAYS;
    // Levels run from 1 to 4, the array from 0 to 3.
    for (int level = 1; level <= 4; ++level) s.house_count[level - 1] = st.GetActiveHouseCount(level);
    s.main_action = ui->crrActiveAction;
    s.level = ui->ActiveActionLevel;
    // Slot k has to keep its place, since Hands builds the button's name from it. A slot whose
    // sprite has no known action stays None.
    for (size_t k = 0; k < s.row.size() && k < ui->ActionSpriteList.size(); ++k)
        if (auto it = ui->ActionTypeList.find(ui->ActionSpriteList[k]); it != ui->ActionTypeList.end())
            s.row[k] = it->second;
    if (st.mainCtr) s.stage_number = st.mainCtr->UserClearStage;
    s.dash = st.crrMap.isDash;
    s.wave = st.crrMap.isUltrawave;
    s.birds = st.crrMap.BirdCount;

    // The farmer and the camera.
    s.farmer = Flat(player->object().position());
    s.facing = player->playerDirIndex;
    // touched_tree is copied whether or not the touch still holds, so it means something only
    // while touching_tree is true.
    s.touching_tree = player->crrTouchObjType == TouchedObject::Tree && player->GetIfIsTouched(player->crrTouchedTree);
    s.touched_tree = player->crrTouchedTree;
    if (st.FinalGoal) s.goal = Flat(st.FinalGoal->position());
    // Without a main camera the view is taken to be centred on the farmer, with the default half
    // sizes of Sight.
    s.camera = s.farmer;
    if (const engine::Camera* cam = world_.main_camera()) {
        s.camera = Flat(cam->object().position());
        s.view_half_w = cam->half_width();
        s.view_half_h = cam->half_height;
    }

    // What stands on the map.
    for (size_t i = 0; i < st.HouseActivePool.size(); ++i)
        for (const engine::SceneObject* root : st.HouseActivePool[i]) {
            const HouseMgr* h = root->get_component<HouseMgr>();
            // A house without its HouseMgr takes its level from the pool it lies in: pool 0 holds
            // level 1.
            s.houses.push_back({Flat(root->position()), h ? h->Level : static_cast<int>(i) + 1,
                                h && h->dieObj && h->dieObj->active_self()});
        }
    for (const engine::SceneObject* poo : st.PooActivePool) s.poo.push_back(Flat(poo->position()));
    for (const engine::SceneObject* trap : st.ActiveTrapPool) s.traps.push_back(Flat(trap->position()));
    for (const auto& level : st.TowerActivePool)
        for (const engine::SceneObject* tower : level) s.towers.push_back(Flat(tower->position()));
    for (const engine::SceneObject* spot : st.wolfTrackSpotList) s.spots.push_back(Flat(spot->position()));
    // Only the boxes that are themselves switched on are reported.
    if (const engine::SceneObject* spots = world_.find("RouletteSpots"))
        for (const auto& box : spots->children())
            if (box->active_self()) s.roulettes.push_back(Flat(box->position()));

    // The wolves on the screen, and those whose arrow points at them.
    for (size_t i = 0; i < st.WolfActivePool.size(); ++i) {
        const engine::SceneObject* root = st.WolfActivePool[i];
        // The wolf's position and its WolfMgr are both taken from the root's first child, not from
        // the root.
        const engine::SceneObject* body = root ? root->child(0) : nullptr;
        const WolfMgr* w = body ? body->get_component<WolfMgr>() : nullptr;
        // The test of w must stay first: a null root leaves w null too, so root is not
        // dereferenced then.
        if (!w || !root->active() || w->isDied) continue;
        SeenWolf seen;
        // The index is the place in the pool, not in s.wolves, where skipped wolves leave no gap.
        seen.index = static_cast<int>(i);
        seen.pos = Flat(body->position());
        // Half a unit of margin takes in a wolf whose centre is just past the edge: with the
        // camera at x = 20 and a half width of 10, x from 9.5 to 30.5 counts.
        seen.on_screen = std::fabs(seen.pos.x - s.camera.x) <= s.view_half_w + 0.5f &&
                         std::fabs(seen.pos.y - s.camera.y) <= s.view_half_h + 0.5f;
        seen.marked = w->isIndicatorOn;
        // Keeps the bot to what a player could know. A wolf absent from s.wolves may therefore be
        // alive and merely out of view.
        if (!seen.on_screen && !seen.marked) continue;
        // The tracking mode counts only under a visible finding mark; without it the wolf is
        // reported as neither chasing nor rushing.
        const bool mark = Visible(w->findingMark);
        seen.chasing = mark && w->curTrackingMode == WolfMgr::TrackMode::PlayerTracking;
        seen.rushing = mark && w->curTrackingMode == WolfMgr::TrackMode::HouseTracking;
        s.wolves.push_back(seen);
    }
}

// Null outside a stage, and also while the stage has no tree layer set.
const engine::TileMap* Perception::trees() const {
    const InGameMgr* st = Stage();
    return st ? st->treeTile : nullptr;
}

// Found by its path in the world and not through Stage(), so it can be null independently of
// trees(); each needs its own check.
const engine::TileMap* Perception::fences() const {
    const engine::SceneObject* obj = world_.find("Map/Obstacles");
    return obj ? obj->get_component<engine::TileMap>() : nullptr;
}

}  // namespace app
