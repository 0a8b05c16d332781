#include "stage/HouseMgr.hpp"

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "services/EffectMusicMgr.hpp"
#include "stage/InGameMgr.hpp"

void HouseMgr::Crying() {
    if (Level <= 1) return;  // chicks never cry
    launch(DoActionForOneSecond(CryingAnimation));
    if (EffectMusicMgr* music = Sound().music) music->PlayMusic(static_cast<HouseMusic>(Level), false);
}

void HouseMgr::PlayGoldAnimation() { launch(DoActionForOneSecond(GoldAnimaion)); }

engine::Routine HouseMgr::DoActionForOneSecond(engine::SceneObject* obj) {
    if (!obj) co_return;
    obj->set_active(true);
    co_await engine::wait_seconds(1);
    obj->set_active(false);
}

void HouseMgr::SetNumber(int n) {
    number = n;
    if (NumberText) NumberText->text = std::to_string(n);
}

void HouseMgr::Die(bool isDie) {
    if (dieObj) dieObj->set_active(isDie);
    if (normalObj) normalObj->set_active(!isDie);
    if (isDie) return;
    // Back to the living look for the next placing: a cry or a payment cut short by the return to
    // the pool must not stay on screen.
    if (CryingAnimation) CryingAnimation->set_active(false);
    if (GoldAnimaion) GoldAnimaion->set_active(false);
}

std::string HouseMgr::GetHouseName() const {
    static constexpr const char* animals[] = {"병아리", "닭", "오리", "토끼"};
    std::string name = std::to_string(number) + "번 ";
    if (Level >= 1 && Level <= 4) name += animals[Level - 1];
    return name;
}
