/*
 * Moves the farmer, remembers the tree he touches and passes his contacts on to the stage. Move
 * also sets playerDirIndex, from which GetNextPlayerPosition picks its offset. A tree contact runs
 * through TouchTree to TouchCell, which records and tints the cell; LeaveTree restores the colour,
 * clears the touch and stops the cutting. The goal is reached by contact or by entering its area,
 * but only leaving the area stops the entry routine.
 */
#include "actors/PlayerManager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/collider.hpp"
#include "engine/collision.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/world.hpp"
#include "services/EffectMusicMgr.hpp"
#include "stage/InGameMgr.hpp"

using engine::vec3;

void PlayerManager::on_create() {
    // The step sound belongs to the sound manager of the front end.
    if (EffectMusicMgr* music = Sound().music) playerMusic = music->playerSource;
}

void PlayerManager::Move(engine::vec2 dir) {
    if (playerAni) playerAni->play("Run");
    bool effectOn = Sound().effectsOn;
    if (effectOn && playerMusic) playerMusic->set_muted(false);
    // A direction of length 1 moves him at CharSpeed: at speed 2, a step of 0.02 seconds covers
    // 0.04 units. A longer vector would move him faster.
    float step = static_cast<float>(world().time().delta()) * CharSpeed;
    object().set_position(object().position() + vec3{dir.x, dir.y, 0} * step);

    // The angle lies between -180 and 180 degrees. Below 0 is down; a level walk with y at 0
    // counts as up.
    float angle = std::atan2(dir.y, dir.x) * engine::rad_to_deg;
    if (angle < 0) {
        playerDirIndex = 2;
        if (playerPointer) {
            playerPointer->set_local_rotation({-20, 20, 140});
            playerPointer->set_local_position({0.21f, -0.35f, -0.01f});
        }
    } else {
        playerDirIndex = 0;
        if (playerPointer) {
            playerPointer->set_local_rotation({-20, 0, 220});
            playerPointer->set_local_position({0.3f, 0, -0.01f});
        }
    }
    // Less than 90 degrees from straight right is the right side, which adds 1 to the index.
    // Direction (1, -1) gives -45, so 2 becomes 3, down-right; straight up gives exactly 90 and
    // counts as left.
    if (std::fabs(angle / 90) < 1) {
        object().set_local_scale({1, 1, 1});
        ++playerDirIndex;
    } else {
        object().set_local_scale({-1, 1, 1});
    }
}

void PlayerManager::Stop() {
    if (playerAni) playerAni->play("Idle");
    if (playerMusic) playerMusic->set_muted(true);
}

vec3 PlayerManager::GetNextPlayerPosition() const {
    // Move starts from 0 or 2 and adds at most 1, so the index it leaves fits the four offsets.
    return object().position() + playerDirList[static_cast<size_t>(playerDirIndex)];
}

// The tile only gates the answer: the flag tells that something is touched, not that it is this
// cell.
bool PlayerManager::GetIfIsTouched(engine::vec3i contactPos) const {
    if (!tileMap || !tileMap->has_tile(contactPos)) return false;
    return isObjectTouched;
}

void PlayerManager::ActionCutTree(bool t) {
    if (cutTree) cutTree->set_active(t);
}

void PlayerManager::SweatForSeconds() { launch(Sweat()); }

engine::Routine PlayerManager::Sweat() {
    if (sweat) sweat->set_active(true);
    co_await engine::wait_seconds(1);
    if (sweat) sweat->set_active(false);
}

engine::vec3i PlayerManager::FindTouchedTree(int x, int y) const {
    // The order sets the priority: the cell itself, then right, left, below and above. If none has
    // a tile, the given cell comes back, so a caller can't take the result as proof of a tree.
    const engine::vec3i around[] = {{x, y, 0}, {x + 1, y, 0}, {x - 1, y, 0}, {x, y - 1, 0}, {x, y + 1, 0}};
    if (tileMap)
        for (auto c : around)
            if (tileMap->has_tile(c)) return c;
    return {x, y, 0};
}

void PlayerManager::on_contact_begin(const engine::Collision& c) {
    // Set for every contact, even one without an object, while crrTouchObjType changes only when a
    // tree is taken up.
    isObjectTouched = true;
    engine::SceneObject* other = c.other;
    if (!other) return;
    if (other->compare_tag("Tree")) {
        TouchTree(c);
    } else if (other->compare_tag("Goal")) {
        ReachGoal();
    } else if (other->compare_tag("Poo")) {
        Log("응가닿음");
        if (gameMgr) {
            gameMgr->TrackingWolf();
            gameMgr->DestroyObject(other, TouchedObject::Poo);
        }
    } else if (other->compare_tag("Roulette")) {
        if (gameMgr) {
            gameMgr->DestroyObject(other, TouchedObject::Roulette);
            gameMgr->OpenRouletteAdPanel();
        }
    }
}

void PlayerManager::TouchTree(const engine::Collision& c) {
    // The cell is fixed when the touch begins; sliding along a row of trees keeps it.
    if (!tileMap || c.points.empty()) return;
    engine::vec2 p = c.points.front();
    engine::vec3i cell = tileMap->world_to_cell({p.x, p.y, 0});
    cell.z = 0;
    // A contact point on a tree's edge may fall into the empty cell beside it; no tree is selected
    // then.
    if (!tileMap->has_tile(cell)) return;
    TouchCell(cell);
}

void PlayerManager::TouchCell(engine::vec3i cell) {
    // Callers make sure that tileMap is set and has a tile here; this method tests neither.
    crrTouchedTree = cell;
    tileMap->clear_flags(cell);
    tileMap->set_color(cell, SelectedColor);
    crrTouchObjType = TouchedObject::Tree;
    isObjectTouched = true;
}

bool PlayerManager::TouchNextTree() {
    if (!tileMap) return false;
    // Contacts begin a little before the shapes meet; the same slack finds the trees he presses on.
    constexpr float kSlack = 0.05f;
    const auto* circle = object().get_component<engine::CircleCollider>();
    // Without a circle collider the reach is 0.3 + 0.05 = 0.35.
    const float reach = (circle ? circle->radius : 0.3f) + kSlack;
    const vec3 at = object().position();
    const engine::vec3i here = tileMap->world_to_cell(at);
    float best = reach;
    engine::vec3i found{};
    bool any = false;
    // Only the nine cells around him are searched, which is enough as long as reach is no larger
    // than a cell.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const engine::vec3i cell{here.x + dx, here.y + dy, 0};
            if (!tileMap->has_tile(cell)) continue;
            const vec3 lo = tileMap->cell_to_world(cell);
            const vec3 hi = lo + vec3{tileMap->cell_size.x, tileMap->cell_size.y, 0};
            // Clamping gives the cell's point nearest to him. For a cell from (0, 0) to (1, 1) and
            // a farmer at (1.2, 0.5) that is (1, 0.5), at distance 0.2; inside the cell the
            // distance is 0.
            const float nx = std::clamp(at.x, lo.x, hi.x), ny = std::clamp(at.y, lo.y, hi.y);
            const float d = std::hypot(at.x - nx, at.y - ny);
            // A tree exactly at reach still counts, and of two equally near the later one scanned
            // wins.
            if (d <= best) {
                best = d;
                found = cell;
                any = true;
            }
        }
    if (any) TouchCell(found);
    return any;
}

void PlayerManager::on_contact_end(const engine::Collision& c) {
    engine::SceneObject* other = c.other;
    if (!other) return;
    // The solid door's own contact comes and goes as he slides round it; the step decides.
    if (other->compare_tag("Tree")) LeaveTree();
}

// The goal door's step: entering it starts the entry (with the key), leaving it breaks it off.
void PlayerManager::on_area_enter(const engine::Collision& c) {
    if (c.other && c.other->compare_tag("Goal")) {
        atGoal = true;
        ReachGoal();
    }
}

void PlayerManager::on_area_exit(const engine::Collision& c) {
    if (!c.other || !c.other->compare_tag("Goal")) return;
    atGoal = false;
    if (gameMgr) gameMgr->StopEnterRoutine();
}

void PlayerManager::ReachGoal() {
    bool key = gameMgr && gameMgr->GetHasKey();
    Log(std::string("집과 부딪ㅎ미") + (key ? "True" : "False"));
    // A true key already implies that gameMgr is set.
    if (key) gameMgr->WaitForEnterHouse();
}

void PlayerManager::LeaveTree() {
    // Once the touch is cleared, a further call does nothing, so the cutting isn't stopped twice.
    if (crrTouchObjType != TouchedObject::Tree || !isObjectTouched) return;
    if (tileMap) tileMap->set_color(crrTouchedTree, NormalColor);
    crrTouchObjType = TouchedObject::none;
    isObjectTouched = false;
    if (gameMgr) gameMgr->StopCutting();
}

void PlayerManager::Log(const std::string& line) { world().log().info(line); }
