#include "actors/PlayerManager.hpp"

#include <cmath>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/collision.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "services/EffectMusicMgr.hpp"
#include "shell/MainController.hpp"
#include "stage/InGameMgr.hpp"

using engine::vec3;

void PlayerManager::on_create() {
    // The step sound belongs to the sound manager of the front end.
    if (gameMgr && gameMgr->mainCtr && gameMgr->mainCtr->musicMgr)
        playerMusic = gameMgr->mainCtr->musicMgr->playerSource;
}

void PlayerManager::Move(engine::vec2 dir) {
    if (playerAni) playerAni->play("Run");
    bool effectOn = gameMgr && gameMgr->mainCtr && gameMgr->mainCtr->isEffectOn;
    if (effectOn && playerMusic) playerMusic->set_muted(false);
    float step = static_cast<float>(world().time().delta()) * CharSpeed;
    object().set_position(object().position() + vec3{dir.x, dir.y, 0} * step);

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
    return object().position() + playerDirList[static_cast<size_t>(playerDirIndex)];
}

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
    const engine::vec3i around[] = {{x, y, 0}, {x + 1, y, 0}, {x - 1, y, 0}, {x, y - 1, 0}, {x, y + 1, 0}};
    if (tileMap)
        for (auto c : around)
            if (tileMap->has_tile(c)) return c;
    return {x, y, 0};
}

void PlayerManager::on_contact_begin(const engine::Collision& c) {
    isObjectTouched = true;
    engine::SceneObject* other = c.other;
    if (!other) return;
    if (other->compare_tag("Tree")) {
        TouchTree(c);
    } else if (other->compare_tag("Goal")) {
        bool key = gameMgr && gameMgr->GetHasKey();
        Log(std::string("집과 부딪ㅎ미") + (key ? "True" : "False"));
        if (key) gameMgr->WaitForEnterHouse();
    } else if (other->compare_tag("Poo")) {
        Log("응가닿음");
        if (gameMgr) {
            gameMgr->TrackingWolf();
            gameMgr->DestroyObject(other, TouchedObject::Poo);
        }
    } else if (other->compare_tag("Roulette")) {
        if (gameMgr) {
            gameMgr->DestroyObject(other, TouchedObject::Roulette);
            if (gameMgr->uiCtr) gameMgr->uiCtr->OpenRouletteAdPanel();
        }
    }
}

void PlayerManager::TouchTree(const engine::Collision& c) {
    // The cell is fixed when the touch begins; sliding along a row of trees keeps it.
    if (!tileMap || c.points.empty()) return;
    engine::vec2 p = c.points.front();
    engine::vec3i cell = tileMap->world_to_cell({p.x, p.y, 0});
    cell.z = 0;
    if (!tileMap->has_tile(cell)) return;
    crrTouchedTree = cell;
    tileMap->clear_flags(cell);
    tileMap->set_color(cell, SelectedColor);
    crrTouchObjType = TouchedObject::Tree;
    isObjectTouched = true;
}

void PlayerManager::on_contact_end(const engine::Collision& c) {
    engine::SceneObject* other = c.other;
    if (!other) return;
    if (other->compare_tag("Tree")) {
        LeaveTree();
    } else if (other->compare_tag("Goal")) {
        if (gameMgr) gameMgr->StopEnterRoutine();
    }
}

void PlayerManager::LeaveTree() {
    if (crrTouchObjType != TouchedObject::Tree || !isObjectTouched) return;
    if (tileMap) tileMap->set_color(crrTouchedTree, NormalColor);
    crrTouchObjType = TouchedObject::none;
    isObjectTouched = false;
    if (gameMgr) gameMgr->StopCutting();
}

void PlayerManager::Log(const std::string& line) { world().log().info(line); }
