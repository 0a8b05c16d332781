/*
 * Turns calls into label texts, sprites and shown or hidden objects, and keeps the state needed to
 * redraw them. Initialize must run first: it maps icon names to actions before SwitchActionBtn
 * starts reordering the icons, whose last slot is the main action. From then on crrActiveAction
 * and ActiveActionLevel decide what the level prices and the placement preview show, while pushed
 * prices and house counts are stored for later switches to read. An alarm is remembered, composed
 * in the chosen language, written to the box, emitted as an event and hidden by a routine.
 */
#include "hud/InGameUIMgr.hpp"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/log.hpp"
#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/sprite.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/GainPopups.hpp"
#include "hud/TreeStumps.hpp"
#include "services/rouletteMgr.hpp"
#include "stage/InGameMgr.hpp"  // its sizes of the price lists

namespace {

std::string Num(int n) { return std::to_string(n); }

// The price label's form: a backslash, then the price.
std::string Price(int pay) { return "\\" + std::to_string(pay); }

}  // namespace

// A null object is skipped, so callers may pass a panel that was left unset.
void InGameUIMgr::Show(engine::SceneObject* obj, bool on) {
    if (obj) obj->set_active(on);
}

// ---- alarm messages ----------------------------------------------------------------------------

bool InGameUIMgr::IsEnglish() const { return world().settings().get_text("Language") == "ENGLISH"; }

// Only killWolf and donothave_money use n; with 50 the latter gives "50원이 부족합니다.". The amounts in
// the discount, cash and playtime messages are fixed words, so they must be edited here if those
// bonuses change.
std::string InGameUIMgr::AlarmText(AlarmType type, int n, bool english) {
    switch (type) {
        case AlarmType::killWolf:
            return english ? "you kill wolf. Get" + Num(n) + "won" : "늑대를 죽였습니다." + Num(n) + "원을 얻었습니다.";
        case AlarmType::RevivieWolf: return english ? "The wolf has been resurrected." : "늑대가 부활했습니다.";
        case AlarmType::TrackWolf: return english ? "Wolf is chasing!" : "늑대가 쫓아옵니다!!";
        case AlarmType::cutWolfTree:
            return english ? "A wolf's tree. The wolf smells and follows after."
                           : "늑대가 자던 나무입니다. 늑대가 냄새를 맡고 쫓아옵니다.";
        case AlarmType::discount_tower:
            return english ? "The price of bee is reduced by 100 won." : "타워가 100원 할인됩니다.";
        case AlarmType::discount_house:
            return english ? "The price of livestock is reduced by 50 won." : "가축 가격이 50원 할인됩니다.";
        case AlarmType::increase_speed: return english ? "Movement speed is increased." : "이동속도가 증가합니다.";
        case AlarmType::gain_cash: return english ? "You get 100 cash." : "100캐시를 얻습니다.";
        case AlarmType::add_playtime:
            return english ? "The time limit is extended by 30 seconds" : "게임 시간이 30초 연장되었습니다.";
        case AlarmType::cannotmakeHouse:
            return english ? "There is no livestock available." : "가축을 더이상 설치할 수 없습니다.";
        case AlarmType::donothave_money: return english ? Num(n) + "won is not enough" : Num(n) + "원이 부족합니다.";
        default: return "";
    }
}

// The level (1 to 4) picks the animal and n is its number, which English puts after the name and
// Korean before it: house_cry with level 2 and n 3 gives "The chicken NUMBER 3 is crying" or "3번
// 닭이 울었습니다.". Each table needs one entry per level, as i indexes them unchecked.
std::string InGameUIMgr::AlarmText(AlarmType type, int level, int n, bool english) {
    if (level < 1 || level > 4) return "";
    const int i = level - 1;
    // The English pieces differ in their blanks from level to level; they are kept letter for letter.
    static constexpr const char* dieEn[][2] = {{"The chick NUMBER ", " is dead"},
                                               {"The chicken NUMBER", " is dead"},
                                               {"The duck NUMBER", " is dead"},
                                               {"The Rabbit NUMBER ", "is dead"}};
    static constexpr const char* dieKo[] = {"번 병아리가 죽었습니다.", "번 닭이 죽었습니다.", "번 오리가 죽었습니다.",
                                            "번 토끼가 죽었습니다."};
    static constexpr const char* cryEn[] = {"The chick NUMBER ", "The chicken NUMBER ", "The duck NUMBER ",
                                            "The Rabbit NUMBER "};
    static constexpr const char* cryKo[] = {"번 병아리가 울었습니다.", "번 닭이 울었습니다.", "번 오리가 울었습니다.",
                                            "번 토끼가 울었습니다."};
    static constexpr const char* killEn[] = {"The wolf kill the chick NUMBER ", "The wolf kill the chicken NUMBER ",
                                             "The wolf kill the duck NUMBER ", "The wolf kill the rabbit NUMBER "};
    // The object particle follows the animal's last syllable: 닭 ends in a consonant (을), the
    // others in a vowel (를).
    static constexpr const char* killKo[] = {"번 병아리를 죽였습니다.", "번 닭을 죽였습니다.", "번 오리를 죽였습니다.",
                                             "번 토끼를 죽였습니다."};
    switch (type) {
        case AlarmType::house_die: return english ? dieEn[i][0] + Num(n) + dieEn[i][1] : Num(n) + dieKo[i];
        case AlarmType::house_cry: return english ? cryEn[i] + Num(n) + " is crying" : Num(n) + cryKo[i];
        case AlarmType::wolf_kill_house: return english ? killEn[i] + Num(n) : "늑대가 " + Num(n) + killKo[i];
        default: return "";
    }
}

void InGameUIMgr::OnAlarmMsg(AlarmType type, int subnumber) {
    Show(InfoMsg, true);
    // Stored before composing, because RetellAlarm builds the text again from this record when the
    // language changes.
    lastAlarm_ = {type, subnumber, 0, false};
    ShowAlarm(type, ComposeAlarm(lastAlarm_, IsEnglish()));
}

void InGameUIMgr::OnAlarmMsg(AlarmType type, int subnum1, int subnum2) {
    Show(InfoMsg, true);
    lastAlarm_ = {type, subnum1, subnum2, true};
    ShowAlarm(type, ComposeAlarm(lastAlarm_, IsEnglish()));
}

// The `two` flag picks the AlarmText overload. A one-number message whose enum value lies outside
// 0 to 10 gives an empty text.
std::string InGameUIMgr::ComposeAlarm(const Alarm& a, bool english) const {
    if (a.two) return AlarmText(a.type, a.first, a.second, english);
    const int t = static_cast<int>(a.type);
    return t >= 0 && t <= 10 ? AlarmText(a.type, a.first, english) : "";
}

// Rewrites only the label, and only while the box is up. It stays clear of ShowAlarm, so no second
// "alarm" event is sent and no new hiding routine starts.
void InGameUIMgr::RetellAlarm() {
    if (infoText && InfoMsg && InfoMsg->active_self()) infoText->text = ComposeAlarm(lastAlarm_, IsEnglish());
}

void InGameUIMgr::ShowAlarm(AlarmType type, std::string text) {
    if (infoText) infoText->text = text;
    // Emitted even when there is no label to write to, so listeners hear of each alarm regardless
    // of the HUD's setup.
    world().events().emit("alarm", {{"type", std::string(EnumName(type))}, {"text", text}});
    if (InfoMsg) launch(OffAfterSeconds(4, InfoMsg));
}

// The pointer is used after the wait without a null check: callers test it before launching, and
// the object must outlive the wait.
engine::Routine InGameUIMgr::OffAfterSeconds(int time, engine::SceneObject* obj) {
    co_await engine::wait_seconds(time);
    obj->set_active(false);
    co_await engine::next_frame();
}

// ---- the action bar ----------------------------------------------------------------------------

void InGameUIMgr::Initialize() {
    const size_t count = ActionSpriteList.size();
    for (size_t k = 0; k < count; ++k) {
        if (k < ActionButtons.size() && ActionButtons[k]) ActionButtons[k]->sprite = ActionSpriteList[k];
        // The position in the list is the action's enum value, so the icons must come in
        // ActionEnum order here. emplace keeps the first entry when a name occurs twice.
        if (!ActionTypeList.emplace(ActionSpriteList[k], static_cast<ActionEnum>(k)).second)
            world().log().error("InGameUIMgr: the action icon \"" + ActionSpriteList[k] +
                                "\" stands for two actions; the later one is ignored");
    }
    roulette = object().get_component<rouletteMgr>();
    if (roulette) roulette->Initialize();
    // Must follow the loop above: with an empty map the lookup in SwitchActionBtn would find
    // nothing and the action would become None.
    SwitchActionBtn(2);
}

// Levels count from 1. A level whose count was never pushed reads as 0 and so never as full.
int InGameUIMgr::ActiveHouseCount(int level) const {
    return level >= 1 && level <= static_cast<int>(houseCounts.size()) ? houseCounts[level - 1] : 0;
}

void InGameUIMgr::SwitchActionBtn(int i) {
    const int count = static_cast<int>(ActionSpriteList.size());
    // Every icon needs a button, or the whole switch is refused and the previous action stays.
    if (i < 0 || i >= count || ActionButtons.size() < ActionSpriteList.size()) return;
    const int last = count - 1;
    ActiveActionLevel = 1;
    // The chosen icon trades places with the main one: icons A, B, C, D with i = 1 become A, D, C,
    // B, and B is the main action. Passing the last index swaps nothing but still resets the level
    // to 1.
    std::swap(ActionSpriteList[i], ActionSpriteList[last]);
    if (ActionButtons[i]) ActionButtons[i]->sprite = ActionSpriteList[i];
    if (ActionButtons[last]) ActionButtons[last]->sprite = ActionSpriteList[last];
    // The swaps have moved the icons away from their enum positions, so the action is found by
    // name.
    auto action = ActionTypeList.find(ActionSpriteList[last]);
    crrActiveAction = action != ActionTypeList.end() ? action->second : ActionEnum::None;
    if (crrActiveAction == ActionEnum::Trap) {
        Show(trapPayText ? &trapPayText->object() : nullptr, true);
        if (trapPayText && trapPay) trapPayText->text = Price(*trapPay);
    } else {
        Show(trapPayText ? &trapPayText->object() : nullptr, false);
    }
    if (crrActiveAction == ActionEnum::House) {
        ShowLevelChooser(true, static_cast<int>(HouseSprites.size()));
        const int houses = ActiveHouseCount(1);
        // Ten placed houses of a level is where the action is marked unusable; SetHouseStatusText
        // turns the count red at the same number.
        Show(CannotuseAction, houses == 10);
        if (houses == 10) world().log().info("개수  :" + std::to_string(houses));
    } else {
        // Towers have their levels too, chosen on the same row (touch has no number keys).
        ShowLevelChooser(crrActiveAction == ActionEnum::Tower, static_cast<int>(TowerSprites.size()));
        if (crrActiveAction == ActionEnum::Tower) {
            // The trap check above has just hidden this label for every other action; towers share
            // it, so it is shown again here.
            Show(trapPayText ? &trapPayText->object() : nullptr, true);
            if (trapPayText && !towerPays.empty()) trapPayText->text = Price(towerPays[0]);
        }
        Show(CannotuseAction, false);
    }
    // Runs last because it reads the action and the level set above.
    RefreshLevelPays();
}

// Buttons past the action's last level are hidden: three levels on a row of four buttons hide the
// fourth.
void InGameUIMgr::ShowLevelChooser(bool on, int levels) {
    Show(HouseActionPanel, on);
    for (size_t k = 0; k < LevelChoices.size(); ++k) Show(LevelChoices[k], static_cast<int>(k) < levels);
}

// Each level's button carries the price of that level of the main action.
void InGameUIMgr::RefreshLevelPays() {
    const std::vector<int>* pays = crrActiveAction == ActionEnum::House   ? &housePays
                                   : crrActiveAction == ActionEnum::Tower ? &towerPays
                                                                          : nullptr;
    // A level without a pushed price gets a blank text, as does every level when the main action
    // is neither house nor tower, so no price of the previous action is left behind.
    for (size_t k = 0; k < LevelPayTexts.size(); ++k)
        if (LevelPayTexts[k]) LevelPayTexts[k]->text = pays && k < pays->size() ? std::to_string((*pays)[k]) : "";
    // Levels start at 1 and prices at index 0, so level 2 shows towerPays[1]. The range check also
    // covers the time before any tower price was pushed.
    if (crrActiveAction == ActionEnum::Tower && trapPayText && ActiveActionLevel >= 1 &&
        ActiveActionLevel <= static_cast<int>(towerPays.size()))
        trapPayText->text = Price(towerPays[static_cast<size_t>(ActiveActionLevel - 1)]);
}

engine::vec2 InGameUIMgr::ClearOfControls(engine::vec2 at, engine::vec2 size) const {
    // The controls' rects are taken once a frame: every marker is placed at every physics step.
    if (clearanceFrame_ != world().time().frame) {
        // The initial value is the largest uint64_t, so the first call finds a different frame
        // number and fills the rects.
        clearanceFrame_ = world().time().frame;
        clearance_.rects(MarkerClearance);
    }
    // Later calls in a frame reuse the rects of its first call, so a control that moves in between
    // counts from the next frame on.
    return ControlClearance::ClearSpot(at, size, {640, 360}, clearance_.last_rects());
}

void InGameUIMgr::SetBuildingLevel(int i) {
    const bool house = crrActiveAction == ActionEnum::House;
    const bool tower = crrActiveAction == ActionEnum::Tower;
    // A level that the main action does not have leaves the bar as it is.
    if (house && (i < 1 || i > static_cast<int>(HouseSprites.size()))) return;
    if (tower && (i < 1 || i > static_cast<int>(TowerSprites.size()))) return;
    // An action without levels still stores the number, so it is held to the house range.
    if (!house && !tower && (i < 1 || i > InGameMgr::HOUSE_NUMBER)) return;
    // SwitchActionBtn finds the main button by the icon count, this line by the end of the button
    // list. Both mean the same button only while the two lists are equally long.
    engine::Image* mainButton = ActionButtons.empty() ? nullptr : ActionButtons.back();
    if (mainButton && house) mainButton->sprite = HouseSprites[i - 1];
    if (mainButton && tower) mainButton->sprite = TowerSprites[i - 1];
    ActiveActionLevel = i;
    // Only houses run out; a tower level is never blocked by the count of houses of that level.
    Show(CannotuseAction, house && ActiveHouseCount(i) == 10);
    RefreshLevelPays();
}

// The price is written but not stored; the next RefreshLevelPays replaces it while a tower is the
// main action.
void InGameUIMgr::UpdateActionPay(int pay) {
    if (trapPayText) trapPayText->text = Price(pay);
}

// Only stores the price. SwitchActionBtn writes it to the label the next time the trap is chosen.
void InGameUIMgr::UpdateTrapPay(int pay) { trapPay = pay; }

void InGameUIMgr::SetCannotUseActionBtn(bool isOn) { Show(CannotuseAction, isOn); }

void InGameUIMgr::OnBuyKeyUI(bool ison) { Show(KeySellerUI, ison); }

// ---- the panels --------------------------------------------------------------------------------

void InGameUIMgr::UpdateGold(int value) {
    if (GoldText) GoldText->text = std::to_string(value);
}

// At least two digits, the sign before them: 5 gives "05", -1 gives "-01".
static std::string TwoDigits(int v) {
    // Widened before negating, since the smallest int has no positive counterpart. The sign is
    // added after the padding so that it does not count as a digit.
    std::string digits = std::to_string(v < 0 ? -static_cast<long long>(v) : v);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return v < 0 ? "-" + digits : digits;
}

std::string InGameUIMgr::PlayTimeText(int time) {
    // Division truncates toward zero, so both parts carry the sign of a negative time: 75 gives
    // "01 : 15" and -61 gives "-01 : -01".
    const int minutes = time / 60;
    const int seconds = time - 60 * minutes;
    return TwoDigits(minutes) + " : " + TwoDigits(seconds);
}

void InGameUIMgr::UpdatePlayTime(int time) {
    if (!PlaytimeText) return;
    PlaytimeText->text = PlayTimeText(time);
    // Red from 59 seconds down, negative times included; exactly 60 is still white.
    PlaytimeText->tint = time <= 59 ? redColor : whiteColor;
}

void InGameUIMgr::SetStageNumberUI(int stage) {
    // Drops the hundreds: stage 203 is shown as "#3" and "3/10".
    const int n = stage % 100;
    if (StageNumberText) StageNumberText->text = "#" + std::to_string(n);
    if (crrChapterText) crrChapterText->text = std::to_string(n) + "/10";
}

void InGameUIMgr::SetHouseStatusText(int level, int value) {
    if (level < 1 || level > InGameMgr::HOUSE_NUMBER) return;
    // Levels may arrive in any order; those skipped are filled with 0. The count is stored before
    // the label checks because the action bar needs it even where the status bar has no label.
    if (houseCounts.size() < static_cast<size_t>(level)) houseCounts.resize(static_cast<size_t>(level));
    houseCounts[static_cast<size_t>(level - 1)] = value;
    if (level > static_cast<int>(HouseStatusBar.size())) return;
    engine::Label* label = HouseStatusBar[level - 1];
    if (!label) return;
    label->text = std::to_string(value);
    label->tint = value == 10 ? redColor : whiteColor;
}

void InGameUIMgr::UpdateHousePay(std::span<const int> list) {
    for (size_t i = 0; i < list.size() && i < HousePayTexts.size(); ++i)
        if (HousePayTexts[i]) HousePayTexts[i]->text = std::to_string(list[i]);
    // Copied because a span does not own its prices, and before the refresh, which reads the copy.
    housePays.assign(list.begin(), list.end());
    RefreshLevelPays();
}

void InGameUIMgr::UpdateTowerPay(std::span<const int> list) {
    for (size_t i = 0; i < list.size() && i < TowerPayTexts.size(); ++i)
        if (TowerPayTexts[i]) TowerPayTexts[i]->text = std::to_string(list[i]);
    // As with the houses, the copy comes before the refresh, which also renews the main price
    // label if a tower is the main action.
    towerPays.assign(list.begin(), list.end());
    RefreshLevelPays();
}

void InGameUIMgr::OpenGameResultPanel(bool isWinGame, int reward) {
    Show(GameResultPanel, true);
    Show(WinImage, isWinGame);
    Show(LoseImage, !isWinGame);
    // Cleared on every opening, so the picture of an earlier timeout cannot stay; OpenTimeOutPanel
    // turns it on afterwards.
    Show(TimeOutImage, false);
    if (GameRewardText) GameRewardText->text = std::to_string(reward);
    if (isWinGame && reward > 0) launch(CountUpReward(reward));
}

// The won reward counts up from 0 over its first second on the panel (real time: the game is
// frozen behind it), ending on the exact reward.
engine::Routine InGameUIMgr::CountUpReward(int reward) {
    constexpr double kCount = 0.8;
    const double start = world().time().real_time;
    for (;;) {
        const double t = (world().time().real_time - start) / kCount;
        if (t >= 1 || !GameRewardText) break;
        // A reward of 500 shows 250 after 0.4 seconds, when t is 0.5.
        GameRewardText->text = std::to_string(static_cast<int>(reward * t));
        co_await engine::next_frame();
    }
    // The loop ends before it shows t = 1 and its cast rounds down, so the exact amount has to be
    // written here.
    if (GameRewardText) GameRewardText->text = std::to_string(reward);
}

void InGameUIMgr::OpenTimeOutPanel(int reward) {
    // Must come first: it shows the lose picture and hides the timeout one, which the next two
    // lines reverse.
    OpenGameResultPanel(false, reward);
    Show(LoseImage, false);
    Show(TimeOutImage, true);
}

void InGameUIMgr::SetCashReviveAffordable(bool affordable) {
    if (!ReviveCashButton) return;
    ReviveCashButton->interactable = affordable;
    ReviveCashButton->sprite = affordable ? "button_blue" : "button_grey";  // plainly out of reach
}

void InGameUIMgr::CloseGameResultPanel() { Show(GameResultPanel, false); }

void InGameUIMgr::OpenFinalGoalDoor() {
    // What opens is found by position, as the first child, so the order of FinalGoal's children
    // matters.
    if (FinalGoal) Show(FinalGoal->child(0), true);
}

void InGameUIMgr::SetChaseWarning(bool chased) {
    // Acts only on a change, so it can be called repeatedly with the same value.
    if (ChaseGlow && ChaseGlow->active_self() != chased) ChaseGlow->set_active(chased);
}

void InGameUIMgr::ShowStageBanner(int stage) {
    if (!StageBanner) return;
    if (StageBannerText) StageBannerText->text = std::to_string(stage % 100);
    Show(StageBanner, true);
    launch(OffAfterSeconds(3, StageBanner));
}

void InGameUIMgr::UpdatePlacement(engine::vec3 at, bool affordable) {
    if (!PlacementPreview) return;
    // A level below 1 would wrap to a huge index here, which the size checks below reject.
    const size_t level = static_cast<size_t>(ActiveActionLevel - 1);
    std::string sprite;
    float side = 1.2f;
    if (crrActiveAction == ActionEnum::House && level < HouseSprites.size()) sprite = HouseSprites[level];
    if (crrActiveAction == ActionEnum::Tower && level < TowerSprites.size()) sprite = TowerSprites[level];
    if (crrActiveAction == ActionEnum::Trap) {
        sprite = TrapSprite;
        side = 0.8f;
    }
    engine::SceneObject& obj = PlacementPreview->object();
    // No sprite means nothing to place: an action other than house, tower or trap, or a level
    // without a picture. The preview is hidden until a later call finds one.
    if (sprite.empty()) {
        if (obj.active_self()) obj.set_active(false);
        return;
    }
    if (!obj.active_self()) obj.set_active(true);
    PlacementPreview->sprite = sprite;
    PlacementPreview->size = {side, side};
    // Tinted red when the gold falls short; faint either way, so it never hides what stands there.
    PlacementPreview->tint = affordable ? engine::color{1, 1, 1, 0.45f} : engine::color{1, 0.3f, 0.25f, 0.5f};
    // Towers are drawn 0.2 higher than the placement point; houses and traps sit right on it.
    obj.set_position({at.x, at.y + (crrActiveAction == ActionEnum::Tower ? 0.2f : 0), at.z});
}

void InGameUIMgr::ShowGain(engine::vec3 at, int amount) {
    if (gains) gains->Show(at, amount);
}

void InGameUIMgr::ShowStump(engine::vec3 at) {
    if (stumps) stumps->Show(at);
}

void InGameUIMgr::OpenRouletteAdPanel() {
    world().set_time_scale(0);
    Show(RouletteAdPanel, true);
}

void InGameUIMgr::CloseRouletteAdPanel() {
    Show(RouletteAdPanel, false);
    // Time returns to the normal scale of 1, not to whatever scale was set before the panel
    // opened.
    world().set_time_scale(1);
}

void InGameUIMgr::OpenRoulette() {
    Show(RouletteAdPanel, false);
    Show(roulettePanel, true);
    // Set here too, so the pause does not depend on OpenRouletteAdPanel having run before.
    world().set_time_scale(0);
}

void InGameUIMgr::OpenDoubleTimeUI() {
    world().set_time_scale(0);
    Show(doubleTimePanel, true);
}

void InGameUIMgr::CloseDoubleTimeUI() {
    // Undoes the pause of OpenDoubleTimeUI, again with a fixed scale of 1.
    world().set_time_scale(1);
    Show(doubleTimePanel, false);
}
