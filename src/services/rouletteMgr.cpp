#include "services/rouletteMgr.hpp"

#include <algorithm>
#include <cmath>

#include "engine/log.hpp"
#include "engine/random.hpp"
#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "services/EffectMusicMgr.hpp"
#include "shell/MainController.hpp"
#include "stage/InGameMgr.hpp"

void rouletteMgr::Initialize() {
    contents.clear();
    if (!wheel) return;
    for (auto& child : wheel->children())
        if (auto* image = child->get_component<engine::Image>()) contents.push_back(image);
}

void rouletteMgr::Roll() {
    // One spin at a time: a second press while the wheel turns would spin it twice as fast and
    // give a second prize.
    if (isRolling) return;
    currentSpeed = initSpeed;
    currentTime = world().random().range(keepSpeedTimeMin, keepSpeedTimeMax);
    launch(Rolling());
}

engine::Routine rouletteMgr::Rolling() {
    isRolling = true;
    engine::World& w = world();
    w.set_time_scale(0);
    engine::Image* targetImage = nullptr;
    co_await engine::wait_real_seconds(1);
    // The pointer ticks at every sector edge that passes it: fast, then slower as the wheel stops.
    const float sector = contents.empty() ? 360.0f : 360.0f / static_cast<float>(contents.size());
    float turned = 0;
    for (;;) {
        const float dt = static_cast<float>(w.time().real_delta);
        currentTime -= dt;
        if (currentTime <= 0) currentSpeed -= dt * breakSpeed;
        if (wheel) {
            engine::vec3 r = wheel->local_rotation();
            r.z -= currentSpeed * dt;
            wheel->set_local_rotation(r);
        }
        const float before = turned;
        turned += std::max(0.0f, currentSpeed * dt);
        if (std::floor(turned / sector) > std::floor(before / sector))
            if (auto* music = Sound().music) music->PlayMusic(InterfaceMusic::roulette_tick);
        if (currentSpeed <= 0) break;
        co_await engine::next_frame();
    }
    const int prize = ChoosePrize();
    if (prize >= 0) targetImage = contents[prize];
    if (targetImage)
        if (auto* music = Sound().music) music->PlayMusic(InterfaceMusic::roulette_prize);
    co_await engine::wait_real_seconds(1.5);
    if (targetImage) Reward(&targetImage->object());
    if (wheel && wheel->parent() && wheel->parent()->parent()) wheel->parent()->parent()->set_active(false);
    w.set_time_scale(1);
    isRolling = false;
}

// The prize whose sector centre points nearest to world up; ties go to the later prize.
int rouletteMgr::ChoosePrize() const {
    const int count = static_cast<int>(contents.size());
    if (count == 0 || !wheel) return -1;
    const int sector = 360 / count;
    const float half = static_cast<float>(sector) * 0.5f;
    const engine::Affine toWorld = wheel->world_matrix();
    int chosen = -1;
    float best = 360;
    for (int i = 0; i < count; ++i) {
        const float centre = half + static_cast<float>((i * 360) / count);
        const float rad = centre * engine::deg_to_rad;
        // Up (0, 1) turned counter-clockwise by the centre angle.
        const engine::vec2 local{-std::sin(rad), std::cos(rad)};
        const engine::vec2 dir = toWorld.apply_vector(local).normalized();
        const float angle = std::acos(std::clamp(dir.y, -1.0f, 1.0f)) * engine::rad_to_deg;
        // Within a thousandth of a degree counts as a tie, so that a stop exactly between two
        // centres goes to the later prize whatever the rounding of the two angles.
        if (angle <= best + 1e-3f) {
            chosen = i;
            best = angle;
        }
    }
    return chosen;
}

void rouletteMgr::Reward(engine::SceneObject* reward) {
    if (!reward) return;
    const std::string& name = reward->name();
    world().log().info(name);
    InGameMgr* stage = gameMgr;
    if (!stage) return;
    AlarmType alarm;
    if (name == "houseDiscount") {
        stage->DiscountHouses(50);
        alarm = AlarmType::discount_house;
    } else if (name == "speedUp") {
        stage->SpeedUpPlayer(0.5f);
        alarm = AlarmType::increase_speed;
    } else if (name == "gainCash") {
        if (stage->mainCtr) stage->mainCtr->GainCash(100);
        alarm = AlarmType::gain_cash;
    } else if (name == "towerDiscount") {
        stage->DiscountTowers(100);
        alarm = AlarmType::discount_tower;
    } else if (name == "gainTime") {
        stage->AddPlayTime(30);
        alarm = AlarmType::add_playtime;
    } else {
        return;
    }
    stage->ShowAlarm(alarm, -1);
}
