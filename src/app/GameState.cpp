/*
 * Writes the state of the running game into a JSON object for a report. The entry point,
 * describe_game at the end, adds up to three sections: the main controller's values, the stage and
 * the stage's screen texts and panels. Each section is built by small helpers that read the live
 * objects and change nothing. A part that does not exist is either left out or written as null,
 * depending on the helper, so a reader must expect both.
 */
#include <string>

#include <nlohmann/json.hpp>

#include "actors/PlayerManager.hpp"
#include "actors/TowerMgr.hpp"
#include "app/StateReport.hpp"
#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "services/rouletteMgr.hpp"
#include "shell/MainController.hpp"
#include "stage/HouseMgr.hpp"
#include "stage/InGameMgr.hpp"
#include "wolves/WolfMgr.hpp"

namespace app {
namespace {

using nlohmann::json;

json Color(const engine::color& c) { return json::array({c.r, c.g, c.b, c.a}); }

// A label that is not set becomes null, so its key stays in the report. Visibility comes from the
// object that carries the label, not from its text: an empty text can still be visible.
json Label(const engine::Label* label) {
    if (!label) return nullptr;
    return {{"text", label->text}, {"color", Color(label->tint)}, {"visible", label->object().active()}};
}

// Null here means that no such panel is set, which differs from a panel that exists and is hidden.
json Panel(const engine::SceneObject* obj) {
    if (!obj) return nullptr;
    return {{"visible", obj->active()}};
}

// Adds x and y to an object the caller has begun, leaving its other keys alone; z is not reported.
void Place(json& j, const engine::SceneObject& obj) {
    const engine::vec3 p = obj.position();
    j["x"] = p.x;
    j["y"] = p.y;
}

json Main(const MainController& m) {
    json maps = json::object();
    // JSON object keys are strings, so stage 3 is found under "3".
    for (const auto& [stage, info] : m.MapCSVInfos)
        maps[std::to_string(stage)] = {{"WolfCount", info.WolfCount},
                                       {"BirdCount", info.BirdCount},
                                       {"isDash", info.isDash},
                                       {"isUltrawave", info.isUltrawave}};
    return {{"UserClearStage", m.UserClearStage},
            {"isdoubleMoneyCouponUsed", m.isdoubleMoneyCouponUsed},
            {"Cash", m.Cash},
            {"isBGMOn", m.isBGMOn},
            {"isEffectOn", m.isEffectOn},
            {"isLobbyUIReady", m.isLobbyUIReady},
            {"crrTutorialPage", m.crrTutorialPage},
            {"MapCSVInfos", std::move(maps)}};
}

// Compares addresses, so it tells whether this very object is in the list, not one that looks like
// it.
bool Contains(const InGameMgr::ObjectList& list, const engine::SceneObject* obj) {
    for (auto* o : list)
        if (o == obj) return true;
    return false;
}

// Lists the houses under each root, placed or not, so unused ones in the pool appear too.
// HouseRoots and HouseActivePool are matched by index: a house under root 1 counts as placed only
// if list 1 holds it.
json Houses(const InGameMgr& s) {
    json out = json::array();
    for (size_t i = 0; i < s.HouseRoots.size(); ++i) {
        for (auto& child : s.HouseRoots[i]->children()) {
            const HouseMgr* h = child->get_component<HouseMgr>();
            // Children without a HouseMgr are skipped, so the position in the output need not
            // match the child's index.
            if (!h) continue;
            // The pool may have fewer lists than there are roots; without the index test the
            // lookup would run past its end. Such houses are reported as not placed.
            const bool placed = i < s.HouseActivePool.size() && Contains(s.HouseActivePool[i], child.get());
            json j = {{"Level", h->Level},
                      {"number", h->number},
                      {"reward", h->reward},
                      {"CryingTime", h->CryingTime},
                      {"ActiveTime", h->ActiveTime},
                      {"placed", placed},
                      {"dying", h->dieObj && h->dieObj->active_self()}};
            Place(j, *child);
            out.push_back(std::move(j));
        }
    }
    return out;
}

// Works like Houses for a set of roots and their active lists, but takes the level from the root's
// index: children of root 0 are level 1, those of root 1 level 2.
json Pooled(const std::vector<engine::SceneObject*>& roots, const std::vector<InGameMgr::ObjectList>& active) {
    json out = json::array();
    for (size_t i = 0; i < roots.size(); ++i) {
        for (auto& child : roots[i]->children()) {
            json j = {{"level", static_cast<int>(i) + 1},
                      {"placed", i < active.size() && Contains(active[i], child.get())}};
            // The tower's own values are added only where the component is found; a child without
            // it is still listed with its level and place.
            if (const TowerMgr* t = child->get_component<TowerMgr>()) {
                j["TowerPower"] = t->TowerPower;
                j["crrActiveBullet"] = t->crrActiveBullet;
            }
            Place(j, *child);
            out.push_back(std::move(j));
        }
    }
    return out;
}

// For kinds with a single root and no levels. A missing root gives an empty list and not null, so
// readers can loop over it either way.
json Things(const engine::SceneObject* root, const InGameMgr::ObjectList& active) {
    json out = json::array();
    if (!root) return out;
    for (auto& child : root->children()) {
        json j = {{"placed", Contains(active, child.get())}};
        Place(j, *child);
        out.push_back(std::move(j));
    }
    return out;
}

// The name and visibility come from the root, while the health, mode and position come from its
// first child, which carries the WolfMgr. Moving that component or putting another child first
// would cut the report short.
json Wolf(const engine::SceneObject& root, bool inPlay) {
    json j = {{"name", root.name()}, {"inPlay", inPlay}, {"visible", root.active()}};
    const engine::SceneObject* body = root.child(0);
    const WolfMgr* w = body ? body->get_component<WolfMgr>() : nullptr;
    // Without a body or its component the entry ends here, with neither values nor a position.
    if (!w) return j;
    j["MAX_HEALTH"] = w->MAX_HEALTH;
    j["Health"] = w->Health;
    j["Level"] = w->Level;
    j["isDied"] = w->isDied;
    j["isIndicatorOn"] = w->isIndicatorOn;
    // Goes out as a number, so reordering the enumerators changes what a reader sees; the action
    // and touch types below are written as names.
    j["curTrackingMode"] = static_cast<int>(w->curTrackingMode);
    j["isDash"] = w->isDash;
    j["isUltrawave"] = w->isUltrawave;
    j["pooTime"] = w->pooTime;
    Place(j, *body);
    return j;
}

// Those in play come first, then the ones in WolfPool. A wolf that changes lists moves in the
// output, so it is to be found by its name and not by its index.
json Wolves(const InGameMgr& s) {
    json out = json::array();
    for (auto* root : s.WolfActivePool) out.push_back(Wolf(*root, true));
    for (auto* root : s.WolfPool) out.push_back(Wolf(*root, false));
    return out;
}

// Gathers the stage's counters, then adds the parts that may be absent, and last the lists of
// pooled objects. Routines are reported as whether they run, since a handle means nothing outside
// the program.
json Stage(const InGameMgr& s) {
    json spots = json::array();
    for (auto* spot : s.wolfTrackSpotList) {
        json j = {{"name", spot->name()}};
        Place(j, *spot);
        spots.push_back(std::move(j));
    }
    json st = {{"MAX_PLAYTIME", s.MAX_PLAYTIME},
               {"HOUSE_PAYS", s.HOUSE_PAYS},
               {"TOWER_PAYS", s.TOWER_PAYS},
               {"TRAP_PAY", s.TRAP_PAY},
               {"gold", s.gold},
               {"playTime", s.playTime},
               {"HasFinalKey", s.HasFinalKey},
               {"wolfKillCount", s.wolfKillCount},
               {"ResultReward", s.ResultReward},
               {"m_edgeBuffer", s.m_edgeBuffer},
               {"cryingPercentage", s.cryingPercentage},
               {"crrMap",
                {{"WolfCount", s.crrMap.WolfCount},
                 {"BirdCount", s.crrMap.BirdCount},
                 {"isDash", s.crrMap.isDash},
                 {"isUltrawave", s.crrMap.isUltrawave}}},
               {"gameRoutine", s.running(s.gameRoutine)},
               {"birdRoutine", s.running(s.birdRoutine)},
               {"CutTreeRoutine", s.running(s.CutTreeRoutine)},
               {"waitenterRoutine", s.running(s.waitenterRoutine)},
               {"HouseIndicatorRoutine", s.running(s.HouseIndicatorRoutine)},
               {"failed", s.IsFailed()},
               {"wolfTrackSpotList", std::move(spots)}};
    // The keys of the bar, the goal and the player are missing altogether when their pointers are
    // null.
    if (s.cutTreeBar) st["cutTreeBar"] = {{"value", s.cutTreeBar->value}, {"visible", s.cutTreeBar->object().active()}};
    if (s.FinalGoal) {
        // The goal counts as open when its first child exists and is switched on.
        json goal = {{"open", s.FinalGoal->child(0) && s.FinalGoal->child(0)->active_self()}};
        Place(goal, *s.FinalGoal);
        st["FinalGoal"] = std::move(goal);
    }
    if (const PlayerManager* p = s.playerCtr) {
        json player = {{"CharSpeed", p->CharSpeed},
                       {"playerDirIndex", p->playerDirIndex},
                       {"isObjectTouched", p->isObjectTouched},
                       {"crrTouchObjType", std::string(EnumName(p->crrTouchObjType))},
                       {"crrTouchedTree", {p->crrTouchedTree.x, p->crrTouchedTree.y, p->crrTouchedTree.z}}};
        Place(player, p->object());
        st["player"] = std::move(player);
    }
    json roulettes = json::array();
    // The boxes are looked up by name in the world, as they are not read from a field of the
    // stage. If the name is not found, "roulettes" is still written, as an empty list.
    if (const engine::SceneObject* spots = s.object().world().find("RouletteSpots"))
        for (auto& box : spots->children()) {
            json j = {{"name", box->name()}, {"active", box->active_self()}};
            Place(j, *box);
            roulettes.push_back(std::move(j));
        }
    st["roulettes"] = std::move(roulettes);
    st["houses"] = Houses(s);
    st["towers"] = Pooled(s.TowerRoots, s.TowerActivePool);
    st["traps"] = Things(s.TrapRoot, s.ActiveTrapPool);
    st["poo"] = Things(s.PooRoot, s.PooActivePool);
    st["wolves"] = Wolves(s);
    return st;
}

// Null entries stay in the list as null, so an index here matches the index in the vector.
json Labels(const std::vector<engine::Label*>& labels) {
    json out = json::array();
    for (auto* l : labels) out.push_back(Label(l));
    return out;
}

// Reports what the player can see: texts with their colours, panels by visibility, and buttons by
// the sprite they show. Comparing ActionButtons with ActionSpriteList tells which action picture a
// button holds.
json Hud(const InGameUIMgr& u) {
    json actions = json::array();
    for (auto& sprite : u.ActionSpriteList) actions.push_back(sprite);
    json buttons = json::array();
    // Both branches are wrapped in json because the conditional needs one common type; an unset
    // button keeps its slot as null.
    for (auto* b : u.ActionButtons) buttons.push_back(b ? json(b->sprite) : json(nullptr));
    json h = {{"infoText", Label(u.infoText)},
              {"GoldText", Label(u.GoldText)},
              {"PlaytimeText", Label(u.PlaytimeText)},
              {"GameRewardText", Label(u.GameRewardText)},
              {"StageNumberText", Label(u.StageNumberText)},
              {"crrChapterText", Label(u.crrChapterText)},
              {"trapPayText", Label(u.trapPayText)},
              {"HouseStatusBar", Labels(u.HouseStatusBar)},
              {"HousePayTexts", Labels(u.HousePayTexts)},
              {"TowerPayTexts", Labels(u.TowerPayTexts)},
              {"InfoMsg", Panel(u.InfoMsg)},
              {"HouseActionPanel", Panel(u.HouseActionPanel)},
              {"CannotuseAction", Panel(u.CannotuseAction)},
              {"KeySellerUI", Panel(u.KeySellerUI)},
              {"GameResultPanel", Panel(u.GameResultPanel)},
              {"WinImage", Panel(u.WinImage)},
              {"LoseImage", Panel(u.LoseImage)},
              {"TimeOutImage", Panel(u.TimeOutImage)},
              {"roulettePanel", Panel(u.roulettePanel)},
              {"RouletteAdPanel", Panel(u.RouletteAdPanel)},
              {"doubleTimePanel", Panel(u.doubleTimePanel)},
              {"crrActiveAction", std::string(EnumName(u.crrActiveAction))},
              {"ActiveActionLevel", u.ActiveActionLevel},
              {"ActionSpriteList", std::move(actions)},
              {"ActionButtons", std::move(buttons)}};
    // The "roulette" key exists only while there is a roulette to ask. Its contents are given as a
    // count, and a wheel that is not set reads as rotation 0.
    if (const rouletteMgr* r = u.GetRoulette()) {
        h["roulette"] = {{"currentSpeed", r->currentSpeed},
                         {"currentTime", r->currentTime},
                         {"rolling", r->IsRolling()},
                         {"contents", r->contents.size()},
                         {"wheelRotation", r->wheel ? r->wheel->local_rotation().z : 0.0f}};
    }
    return h;
}

}  // namespace

// Adds keys to the state it is given and leaves the others there alone. The main section depends
// only on finding "MainUI", so it can be present when no stage is.
void describe_game(engine::World& world, json& state) {
    if (engine::SceneObject* mainUI = world.find("MainUI"))
        if (const MainController* m = mainUI->get_component<MainController>()) state["main"] = Main(*m);
    const InGameMgr* stage = GameFramework::gameMgr;
    // The attachment is tested as well as the pointer, because Stage goes through the stage's
    // object to reach the world. When either test fails, both "stage" and "hud" are left out.
    if (!stage || !stage->object_is_attached()) return;
    state["stage"] = Stage(*stage);
    if (stage->uiCtr) state["hud"] = Hud(*stage->uiCtr);
}

}  // namespace app
