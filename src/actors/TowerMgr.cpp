/*
 * Makes a tower shoot at one wolf at a time. A wolf entering the area becomes FocusedWolf and
 * launches ShootingWolf, which steers the active bullet towards it. If the wolf dies, the routine
 * hides the bullets and clears the focus itself; if it leaves alive, on_area_exit stops the
 * routine and brings the bullets home. Bullets are reused, and IncreaseActiveBullet goes round
 * them in a ring.
 */
#include "actors/TowerMgr.hpp"

#include <cmath>

#include "engine/animation.hpp"
#include "engine/audio.hpp"
#include "engine/collision.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"
#include "stage/InGameMgr.hpp"
#include "wolves/WolfMgr.hpp"

using engine::vec3;

namespace {
constexpr float kBulletSpeed = 1.5f;  // a bullet creeps: one short step about every 0.1 s
}

void TowerMgr::on_create() { music = object().get_component<engine::AudioSource>(); }

void TowerMgr::on_area_enter(const engine::Collision& c) {
    if (!c.other || !c.other->compare_tag("Wolf")) return;
    if (bullet.empty()) {
        world().log().error("tower '" + object().name() + "' has no bullets");
        return;
    }
    Log("던진다");
    FocusedWolf = c.other;  // the latest wolf to come takes over
    bullet[static_cast<size_t>(crrActiveBullet)]->set_active(true);
    routine = launch(ShootingWolf());
    Play("attack");
}

engine::Routine TowerMgr::ShootingWolf() {
    if (EffectOn() && music) music->play();
    for (;;) {
        co_await engine::next_frame();
        // The focus can be cleared while the routine waits, so it is tested again after the wait.
        if (!FocusedWolf) break;
        // Looked up on each pass, so a change of the active bullet takes effect in the middle of a
        // chase.
        engine::SceneObject* shot = bullet[static_cast<size_t>(crrActiveBullet)];
        vec3 dir = (FocusedWolf->position() - shot->position()).normalized();
        float angle = std::atan2(dir.y, dir.x) * engine::rad_to_deg;
        // Brought into 0 to 360, the right half is below 90 or above 270: -45 becomes 315 and
        // faces right.
        if (angle < 0) angle += 360;
        if (obj) obj->set_local_scale(angle < 90 || angle > 270 ? vec3{1, 1, 1} : vec3{-1, 1, 1});
        float dt = static_cast<float>(world().time().frame_delta);
        shot->set_position(shot->position() + dir * (dt * kBulletSpeed));
        auto* wolf = FocusedWolf->get_component<WolfMgr>();
        // A target without a WolfMgr never counts as dead; the chase then lasts until the focus is
        // cleared or the routine is stopped.
        if (!wolf || !wolf->isDied) {
            co_await engine::wait_seconds(0.1);
            continue;
        }
        Log("bullet : " + std::to_string(bullet.size()));
        for (auto* b : bullet) b->set_active(false);  // hidden where they are
        FocusedWolf = nullptr;
        break;
    }
    if (music) music->stop();
    routine = {};
    co_await engine::next_frame();
}

void TowerMgr::on_area_exit(const engine::Collision& c) {
    // Only the focused wolf ends the shooting; one that lost the focus to a later arrival can
    // leave unnoticed.
    if (!c.other || c.other != FocusedWolf) return;
    // A wolf that died here is hidden, which ends its touches too; the shooting routine sees the
    // death at its next pass and leaves the bullets where they are.
    if (auto* wolf = FocusedWolf->get_component<WolfMgr>(); wolf && wolf->isDied) return;
    stop(routine);
    routine = {};
    FocusedWolf = nullptr;
    if (music) music->stop();
    for (auto* b : bullet) {
        b->set_active(false);
        b->set_position(object().position());
        Play("idle");
    }
}

void TowerMgr::IncreaseActiveBullet() {
    if (bullet.empty()) return;
    vec3 home = object().position();
    auto* used = bullet[static_cast<size_t>(crrActiveBullet)];
    used->set_active(false);
    used->set_position(home);
    // Wraps round: with 3 bullets, index 2 is followed by 0.
    crrActiveBullet = (crrActiveBullet + 1) % static_cast<int>(bullet.size());
    auto* next = bullet[static_cast<size_t>(crrActiveBullet)];
    // With a single bullet, used and next are the same object, which is hidden, sent home and
    // shown again.
    next->set_position(home);
    next->set_active(true);
}

void TowerMgr::Play(const char* name) {
    if (skeletonAnimation) skeletonAnimation->play(name, true);
}

bool TowerMgr::EffectOn() const { return Sound().effectsOn; }

void TowerMgr::Log(const std::string& line) { world().log().info(line); }
