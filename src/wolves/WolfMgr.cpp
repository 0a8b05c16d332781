/*
 * Runs a wolf as a set of routines around one tracking mode. Initialize fetches the components and
 * starts the first life through ActiveWolf; five seconds later the roaming, the facing loop and
 * the optional skills begin. TrackingRoutine holds the current pursuit, and TrackNormal,
 * TrackPlayer and TrackHouse each stop it before launching their own. Touches feed the health, the
 * stun and the end of a rush. Death goes through WaitforAni to Die, and the wolf takes no further
 * damage until ActiveWolf starts another life.
 */
#include "wolves/WolfMgr.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <sstream>

#include <nlohmann/json.hpp>

#include "actors/TowerMgr.hpp"
#include "engine/animation.hpp"
#include "engine/collider.hpp"
#include "engine/collision.hpp"
#include "engine/destination_setter.hpp"
#include "engine/path_agent.hpp"
#include "engine/random.hpp"
#include "engine/rigid_body.hpp"
#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "services/EffectMusicMgr.hpp"
#include "stage/HouseMgr.hpp"
#include "stage/InGameMgr.hpp"
#include "wolves/EnemySight.hpp"

using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kPursuitSpeed = 2;     // roaming and chasing speed
constexpr float kArrivalDistance = 1;  // a spot or a lure counts as reached within this
constexpr float kChaseGiveUp = 10;     // a chase ends when the farmer gets farther than this
constexpr int kChaseSteps = 10;        // the chase looks 9 times, a second apart
constexpr int kRushFrames = 51;        // moves of a house rush
constexpr float kWaveReach = 5;
constexpr int kTrapDamage = 10;
constexpr int kSkillWindow = 30;  // one dash and one wave in every 30 seconds

// Prints without padding: 1.0f becomes 1, where std::to_string would give 1.000000.
std::string Text(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string NameOf(const SceneObject* o) { return o ? o->name() : "null"; }

std::string_view ModeName(WolfMgr::TrackMode m) {
    switch (m) {
        case WolfMgr::TrackMode::NormalTracking: return "NormalTracking";
        case WolfMgr::TrackMode::HouseTracking: return "HouseTracking";
        case WolfMgr::TrackMode::PlayerTracking: return "PlayerTracking";
    }
    return "";
}

}  // namespace

// ---- Lifecycle and health ----------------------------------------------------------------------

void WolfMgr::Initialize(std::vector<SceneObject*>& list, bool isdash, bool iswave) {
    // The components, the track list and the skill flags must be set before ActiveWolf: it draws a
    // spot from the list at once, and the routines it launches use the rest.
    path = object().get_component<engine::PathAgent>();
    targetObj = object().get_component<engine::DestinationSetter>();
    wolfColl = object().get_component<engine::CircleCollider>();
    wolfTrackList = &list;
    isDash = isdash;
    isUltrawave = iswave;
    if (gameMgr) {
        auto& pool = gameMgr->WolfActivePool;
        auto it = std::find(pool.begin(), pool.end(), object().parent());
        wolfIndex = it == pool.end() ? -1 : static_cast<int>(it - pool.begin());
    }
    ActiveWolf(MAX_HEALTH);
    // Drawn only now: the first life's poo routine has already started with a 0-second wait.
    pooTime = world().random().range(MinPooTime, MaxPooTime);
}

// Starts a life, the first as well as a later one: refills the health, clears what the last death
// left behind and launches the routines. Roaming begins five seconds later, while the poo routine
// runs from the start.
void WolfMgr::ActiveWolf(int maxHealth) {
    Health = maxHealth;
    MAX_HEALTH = maxHealth;
    SetRandomPosition();
    isDied = false;
    isIndicatorOn = false;
    Health = MAX_HEALTH;
    deathPending = false;
    // A stun cut short by the death never reached its release; the new life moves freely.
    if (auto* body = Body()) body->set_constraints(engine::Constraints::freeze_rotation);
    launch(MoveAfterFewSeconds(5));
    PooSkillRoutine = launch(Poo());
    SetBarScale(maxHealtbargage);
    if (levelText) levelText->text = "lv" + std::to_string(Level);
    // Past the last level animation the wolf keeps wearing the last one.
    if (!levelAnis.empty()) {
        // Level 1 takes entry 0. With three entries, level 5 gives clamp(4, 0, 2) = 2, the last
        // one.
        size_t i = static_cast<size_t>(std::clamp(Level - 1, 0, static_cast<int>(levelAnis.size()) - 1));
        ani = levelAnis[i];
        if (ani) ani->object().set_active(true);
    }
}

void WolfMgr::SetRandomPosition() {
    int count = wolfTrackList ? static_cast<int>(wolfTrackList->size()) : 0;
    if (count < 2) {
        // Spot 0 is the farmer's: with no other spot the wolf stays where it is.
        world().log().error("wolf '" + NameOf(object().parent()) + "': needs two track spots or more, has " +
                            std::to_string(count));
        return;
    }
    int i = world().random().range(1, count - 1);  // never spot 0 (the farmer's), never the last
    if (SceneObject* spot = (*wolfTrackList)[static_cast<size_t>(i)]) object().set_position(spot->position());
}

// Takes the damage off and rescales the bar. At zero the death is only scheduled: WaitforAni plays
// it and calls Die a second later, and deathPending stays set until ActiveWolf.
void WolfMgr::LoseHealth(int damage) {
    // One death per death: blows that land while the death animation plays are absorbed.
    if (deathPending) return;
    Log(std::to_string(damage) + "만큼 잃음");
    Health -= damage;
    if (Health <= 0) {
        Health = 0;
        deathPending = true;
        launch(WaitforAni());
        SetBarScale(0);
    } else {
        // The full bar is wider in each new life, so health is scaled to it: 75 of 100 on the
        // first life's 0.3 gives 0.225.
        SetBarScale(maxHealtbargage * static_cast<float>(Health) / static_cast<float>(MAX_HEALTH));
    }
}

// Freezes the body for the given time, then frees it. A house rush is broken off and taken up
// again afterwards; huntedHouse remembers it because the mode is reset in between.
engine::Routine WolfMgr::StunForFewSeconds(float time) {
    Log(Text(time) + "초 동안 스턴");
    if (auto* body = Body()) {
        body->set_constraints(engine::Constraints::freeze_all);
        body->set_velocity({0, 0});
    }
    bool huntedHouse = curTrackingMode == TrackMode::HouseTracking;
    if (huntedHouse) {
        stop(TrackingRoutine);
        // TrackHouse refuses a wolf that is not in NormalTracking, so without this reset the rush
        // could not resume. If a chase begins during the stun, that same refusal leaves the chase
        // running.
        SetMode(TrackMode::NormalTracking);
    }
    co_await engine::wait_seconds(time);
    if (auto* body = Body()) body->set_constraints(engine::Constraints::freeze_rotation);
    if (huntedHouse) TrackHouse(TrackingHouse);
    Play("idle", true);
}

engine::Routine WolfMgr::WaitforAni() {
    Play("death", false);
    if (auto* music = Sound().music) music->PlayMusic(WolfMusic::wolf_death, false);
    co_await engine::wait_seconds(1);
    Die();
}

// Ends the life: stops the pursuit, facing, poo and skill routines, hides this level's skeleton
// and raises the level. KillWolf comes last, so the stage is told when the new level and bar width
// are already set.
void WolfMgr::Die() {
    if (auto* music = Sound().music) music->StopWolfMusic();
    stop(directionRoutine);
    stop(TrackingRoutine);
    stop(PooSkillRoutine);
    stop(DashSkillRoutine);
    stop(WaveSkillRoutine);
    isDied = true;
    Health = 0;
    isIndicatorOn = false;
    maxHealtbargage += 0.2f;
    if (ani) ani->object().set_active(false);
    ++Level;
    isFindingSomeone(false);
    if (gameMgr) gameMgr->KillWolf(object().parent());
}

// The names are taken by value: the routine outlives the call, so references to the caller's
// temporaries would dangle after the wait.
engine::Routine WolfMgr::AnimationForSeconds(std::string first, std::string second, float time) {
    Play(first, true);
    co_await engine::wait_seconds(time);
    Play(second, true);
}

void WolfMgr::isFindingSomeone(bool t) {
    if (findingMark) findingMark->set_active(t);
}

// ---- Pursuit modes -----------------------------------------------------------------------------

void WolfMgr::TrackNormal() {
    isIndicatorOn = false;
    stop(TrackingRoutine);
    Play("run", true);
    isFindingSomeone(false);
    SetMode(TrackMode::NormalTracking);
    if (path) path->can_search = true;
    if (wolfColl) wolfColl->is_trigger = true;
    TrackingRoutine = launch(SeekPlace());
    PlaySound(WolfMusic::NONE);
}

// Checks once a second whether the target is reached. It reads the target afresh each time, so
// TrackUserPlace can lure the wolf elsewhere without restarting this routine. On arrival the wolf
// rests a second and a new spot is drawn.
engine::Routine WolfMgr::SeekPlace() {
    if (path) path->max_speed = kPursuitSpeed;
    ChooseSpot();
    for (;;) {
        SceneObject* goal = targetObj ? targetObj->target : nullptr;
        if (goal && engine::distance(object().position(), goal->position()) < kArrivalDistance) {
            Play("idle", true);
            co_await engine::wait_seconds(1);
            Play("run", true);
            ChooseSpot();
        }
        co_await engine::wait_seconds(1);
    }
}

void WolfMgr::ChooseSpot() {
    if (!wolfTrackList || wolfTrackList->empty()) return;
    // The upper bound is exclusive, so any spot can come up, including spot 0 and the one just
    // reached.
    normalTrackidx = world().random().range(0, static_cast<int>(wolfTrackList->size()));
    if (targetObj) targetObj->target = (*wolfTrackList)[static_cast<size_t>(normalTrackidx)];
}

// Lures a roaming wolf by swapping its destination, while SeekPlace keeps running. During a rush
// or a chase it changes nothing and returns false.
bool WolfMgr::TrackUserPlace(SceneObject* position) {
    if (curTrackingMode != TrackMode::NormalTracking) return false;
    PlaySound(WolfMusic::wolf_crying);
    isIndicatorOn = true;
    if (targetObj) targetObj->target = position;
    Sweat();
    return true;
}

// Starts a chase from roaming or from a house rush. The guard keeps a repeated sighting from
// relaunching SeekPlayer, which would begin its count again.
void WolfMgr::TrackPlayer(SceneObject* player) {
    if (curTrackingMode == TrackMode::PlayerTracking) return;
    stop(TrackingRoutine);
    isFindingSomeone(true);
    SetMode(TrackMode::PlayerTracking);
    // A rush switches path search off and makes the collider solid; a chase that interrupts one
    // needs both put back.
    if (path) path->can_search = true;
    if (wolfColl) wolfColl->is_trigger = true;
    if (targetObj) targetObj->target = player;
    TrackingRoutine = launch(SeekPlayer(player));
    PlaySound(WolfMusic::wolf_trackPlayer);
    isIndicatorOn = true;
    Log("바꿈");
    Sweat();
}

// Watches only the clock and the distance; the target set by TrackPlayer does the steering. The
// count rises before the check, so passes 1 to 9 each wait a second and pass 10 gives up, about
// nine seconds in.
engine::Routine WolfMgr::SeekPlayer(SceneObject* player) {
    if (path) path->max_speed = kPursuitSpeed;
    int step = 0;
    Play("run", true);
    for (;;) {
        ++step;
        bool tooFar = player && engine::distance(object().position(), player->position()) > kChaseGiveUp;
        if (step == kChaseSteps || tooFar) {
            TrackNormal();
            co_return;
        }
        co_await engine::wait_seconds(1);
    }
}

void WolfMgr::TrackHouse(SceneObject* house) {
    isIndicatorOn = true;
    Log("가축 쫓기 시작. pos : " + NameOf(house));
    Play("run", true);
    // NormalTracking is 0, so both other modes are refused: a running rush is not restarted and a
    // chase is not dropped for a house.
    if (static_cast<int>(curTrackingMode) > 0 || !house) return;
    isFindingSomeone(true);
    // SeekHouse sets the position itself, so path search is off meanwhile. With a solid collider
    // touches arrive in the on_contact hooks, the ones that break trees.
    if (path) path->can_search = false;
    if (wolfColl) wolfColl->is_trigger = false;
    TrackingHouse = house;
    // The mode has to change before the launch, since SeekHouse quits as soon as it sees another
    // one.
    SetMode(TrackMode::HouseTracking);
    stop(TrackingRoutine);
    PlaySound(WolfMusic::wolf_nearPlayer);
    TrackingRoutine = launch(SeekHouse(house->position()));
    Sweat();
}

// Each move covers the fraction dt of the distance left, so the wolf slows as it gets nearer. At
// 60 frames a second, 51 moves leave (59/60)^51, about 42 percent of the way. The position is a
// copy from the start, so a house that moves is not followed during the rush.
engine::Routine WolfMgr::SeekHouse(vec3 position) {
    for (int moves = 0;;) {
        if (curTrackingMode != TrackMode::HouseTracking) co_return;
        float dt = static_cast<float>(world().time().frame_delta);
        vec3 here = object().position();
        object().set_position(here + (position - here) * dt);
        co_await engine::end_of_frame();
        if (++moves == kRushFrames) break;
    }
    // Not there yet: back to roaming, lured to the house wherever it now stands.
    TrackNormal();
    // Has to follow TrackNormal: a lure is accepted only in NormalTracking, and SeekPlace's first
    // choice of spot would otherwise replace it.
    TrackUserPlace(TrackingHouse);
}

engine::Routine WolfMgr::MoveAfterFewSeconds(float time) {
    co_await engine::wait_seconds(time);
    TrackNormal();
    directionRoutine = launch(WolfDirection());
    if (isDash) DashSkillRoutine = launch(DashSkill());
    if (isUltrawave) WaveSkillRoutine = launch(UltrawaveSkill());
    co_await engine::next_frame();
}

engine::Routine WolfMgr::WolfDirection() {
    SceneObject* holder = object().child(0);
    // The angle of the last step's heading: a wolf standing or walking straight on heads the same
    // way again, bit for bit, and the arc tangent is not taken again.
    std::array<uint32_t, 3> headingBits{};
    float angle = 0;
    bool headingKnown = false;
    for (;;) {
        vec3 here = object().position();
        vec3 d = (here - prevPos).normalized();
        const std::array<uint32_t, 3> bits{std::bit_cast<uint32_t>(d.x), std::bit_cast<uint32_t>(d.y),
                                           std::bit_cast<uint32_t>(d.z)};
        if (!headingKnown || bits[0] != headingBits[0] || bits[1] != headingBits[1] || bits[2] != headingBits[2]) {
            angle = GetAngleFromVectorFloat(d);
            headingBits = bits;
            headingKnown = true;
        }
        // 45 and 300 degrees mirror the looks, while 90, 180 and 270 leave them unmirrored.
        bool right = angle < 90 || (270 < angle && angle < 360);
        // Mirrored only when the facing turns: a new scale is a move of the holder and its looks.
        const vec3 facing = right ? vec3{-1, 1, 1} : vec3{1, 1, 1};
        if (holder && holder->local_scale() != facing) holder->set_local_scale(facing);
        // The cone's aim is this same angle (SetAimDirection would work it out again from d).
        if (view) view->SetStartingAngle(angle);
        prevPos = here;
        co_await engine::next_physics_step();
    }
}

// Returns degrees from 0 up to but not including 360, counted from +x toward +y: (0, -1) gives
// -90, then 270.
float WolfMgr::GetAngleFromVectorFloat(vec3 dir) {
    vec3 n = dir.normalized();
    float angle = std::atan2(n.y, n.x) * engine::rad_to_deg;
    if (angle < 0) angle += 360;
    // A tiny negative angle such as -0.000001 plus 360 rounds to exactly 360 in a float, which the
    // facing test in WolfDirection would take for left; it becomes 0.
    return angle >= 360 ? 0 : angle;
}

// ---- Skills ------------------------------------------------------------------------------------

engine::Routine WolfMgr::Poo() {
    co_await engine::wait_seconds(pooTime);
    for (;;) {
        if (gameMgr) gameMgr->BuildPoo(object().position());
        co_await engine::wait_seconds(pooTime);
    }
}

// Dashes at one random second in each 30-second window. With draws of 12 and then 7, the dashes
// fall at 12 and at 30 + 7 = 37. A draw is at most 29, so the next dash, a whole window on, cannot
// lie in the past.
engine::Routine WolfMgr::DashSkill() {
    int playtime = 0;
    int random = world().random().range(0, kSkillWindow);
    int idx = 0;
    float originspeed = path ? path->max_speed : kPursuitSpeed;
    for (;;) {
        if (random + kSkillWindow * idx == playtime) {
            Log("대쉬");
            if (path) {
                originspeed = path->max_speed;
                path->max_speed = 2 * originspeed;
            }
            ++idx;
            random = world().random().range(0, kSkillWindow);
        }
        co_await engine::wait_seconds(1);
        ++playtime;
        // Ends a dash after one second, and runs on the other ticks too. Both seek routines set
        // the same kPursuitSpeed, so it undoes nothing of theirs.
        if (path) path->max_speed = originspeed;
    }
}

// Keeps the same timing as DashSkill. The effect shows for a second in any mode, but only a
// roaming wolf is lured: to the farmer first, and to a house only when he is out of reach.
engine::Routine WolfMgr::UltrawaveSkill() {
    int playtime = 0;
    int random = world().random().range(0, kSkillWindow);
    int idx = 0;
    for (;;) {
        if (random + kSkillWindow * idx == playtime) {
            Log("초음파 사용");
            if (UltrawaveEffect) UltrawaveEffect->set_active(true);
            if (curTrackingMode == TrackMode::NormalTracking && gameMgr) {
                vec3 here = object().position();
                if (gameMgr->FindPlayerInDistance(here, kWaveReach)) {
                    TrackUserPlace(gameMgr->GetPlayerTransform());
                    isFindingSomeone(true);
                    Log("플레이어한테 간다");
                } else if (SceneObject* house = gameMgr->FindHouseInDistance(here, kWaveReach)) {
                    TrackUserPlace(house);
                    Log("집으로간다");
                } else {
                    Log("주위에 아무것도 없음");
                }
            }
            random = world().random().range(0, kSkillWindow);
            ++idx;
        }
        co_await engine::wait_seconds(1);
        if (UltrawaveEffect) UltrawaveEffect->set_active(false);
        ++playtime;
    }
}

// ---- Contacts ----------------------------------------------------------------------------------

void WolfMgr::on_contact_begin(const engine::Collision& c) {
    SceneObject* other = c.other;
    if (!other) return;
    if (other->compare_tag("Bullet")) {
        HitByBullet(other, true);
    } else if (other->compare_tag("House")) {
        TouchHouse(other, true);
    } else if (other->compare_tag("Player")) {
        if (gameMgr) gameMgr->FailGame();
    } else if (other->compare_tag("Tree")) {
        if (curTrackingMode == TrackMode::HouseTracking) BreakTree(c);
    } else if (other->compare_tag("Trap")) {
        TouchTrap(other, true);
    }
}

void WolfMgr::on_contact_stay(const engine::Collision& c) {
    // A rushing wolf keeps clearing trees as long as it presses against them.
    if (c.other && c.other->compare_tag("Tree") && curTrackingMode == TrackMode::HouseTracking) BreakTree(c);
}

void WolfMgr::on_area_enter(const engine::Collision& c) {
    // Touches while the wolf's circle is an area, as in roaming and chasing. Trees have no branch
    // here, so they are broken only in a rush.
    SceneObject* other = c.other;
    if (!other) return;
    if (other->compare_tag("Bullet")) {
        HitByBullet(other, false);
    } else if (other->compare_tag("House")) {
        TouchHouse(other, false);
    } else if (other->compare_tag("Player")) {
        if (gameMgr) gameMgr->FailGame();
    } else if (other->compare_tag("Trap")) {
        TouchTrap(other, false);
    }
}

void WolfMgr::HitByBullet(SceneObject* bullet, bool solid) {
    if (!solid) {
        Log("총알 :" + NameOf(crrBullet) + "," + NameOf(bullet));
        if (bullet == crrBullet) return;  // the same bullet counts once in a row
        // Only the latest bullet is remembered: touches by A, A, B, A count as three hits.
        crrBullet = bullet;
    }
    bullet->set_active(false);
    if (solid) launch(AnimationForSeconds("trap", "idle", 1));
    auto* tower = bullet->parent() ? bullet->parent()->get_component<TowerMgr>() : nullptr;
    if (!tower) {
        world().log().error("bullet '" + bullet->name() + "' has no tower above it; the hit is ignored");
        return;
    }
    LoseHealth(tower->TowerPower);
    if (solid) Log("총알에 닿음");
    if (isDied) bullet->set_active(false);
    else tower->IncreaseActiveBullet();
}

// The touched object is a child of the house root. HouseMgr and the stage calls go by the root,
// while TrackingHouse is compared with the touched child itself.
void WolfMgr::TouchHouse(SceneObject* house, bool solid) {
    Log("가축과 닿음");
    SceneObject* root = house->parent();
    auto* mgr = root ? root->get_component<HouseMgr>() : nullptr;
    if (!mgr) {
        world().log().error("house '" + house->name() + "' has no HouseMgr above it; the touch is ignored");
        return;
    }
    // A house in its dying second is already killed: pressing on it again raises no second alarm.
    if (gameMgr && !gameMgr->IsHouseDying(root)) {
        gameMgr->DestroyObject(root, TouchedObject::House);
        gameMgr->ShowAlarm(AlarmType::wolf_kill_house, mgr->Level, mgr->number);
    }
    // A solid rush ends at any house; through the area only at the hunted one.
    bool ends = curTrackingMode == TrackMode::HouseTracking && (solid || TrackingHouse == house);
    if (ends) TrackNormal();
}

void WolfMgr::TouchTrap(SceneObject* trap, bool solid) {
    launch(StunForFewSeconds(1));
    if (solid) LoseHealth(kTrapDamage);
    Play("trap", false);
    if (gameMgr) gameMgr->DestroyObject(trap, TouchedObject::Trap);
    PlaySound(WolfMusic::wolf_trap);
}

void WolfMgr::BreakTree(const engine::Collision& c) {
    if (c.points.empty() || !gameMgr) return;
    // The stage gets the first contact point, set at z 0, and not the tree object.
    gameMgr->DestroyObject(vec3{c.points.front().x, c.points.front().y, 0}, TouchedObject::Tree);
}

// ---- Helpers -----------------------------------------------------------------------------------

void WolfMgr::SetMode(TrackMode mode) {
    // An unchanged mode emits nothing, so a wolf sent back to roaming while it roams adds no
    // event.
    if (curTrackingMode == mode) return;
    curTrackingMode = mode;
    world().events().emit("wolf_mode", {{"index", wolfIndex}, {"mode", ModeName(mode)}});
}

void WolfMgr::Play(const std::string& name, bool loop) {
    if (ani) ani->play(name, loop);
}

void WolfMgr::PlaySound(WolfMusic sound) {
    if (auto* music = Sound().music) music->PlayMusic(sound, false);
}

void WolfMgr::Sweat() {
    if (gameMgr) gameMgr->SweatPlayer();
}

void WolfMgr::Log(const std::string& line) { world().log().info(line); }

void WolfMgr::SetBarScale(float x) {
    if (wolfHealthBar) wolfHealthBar->set_local_scale({x, 1, 1});
}

engine::RigidBody* WolfMgr::Body() const { return object().get_component<engine::RigidBody>(); }
