#include "scenes/HudBuilder.hpp"

#include <cmath>
#include <string>

#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/InGameUIMgr.hpp"
#include "scenes/StageConfig.hpp"
#include "scenes/UiFactory.hpp"
#include "services/rouletteMgr.hpp"
#include "shell/LocalizationManager.hpp"
#include "shell/LocalizedText.hpp"
#include "stage/InGameMgr.hpp"

namespace scenes {
namespace {

using engine::SceneObject;
using engine::vec2;
using engine::World;

constexpr engine::color kLight{1, 1, 1, 1};

// A caption in Korean with its English twin. The English text comes from the localization table
// when it has the key; until the table carries it, the English text here stands in.
engine::Label& Caption(World& w, SceneObject* parent, const std::string& name, vec2 at, const std::string& korean,
                       const std::string& english, const std::string& key, float fontSize, vec2 box,
                       engine::color tint = ui::kInk) {
    const LocalizationManager* table = LocalizationManager::instance;
    const bool inTable = table && table->localizedText && table->localizedText->count(key);
    engine::Label& label = ui::Text(w, parent, name, at, korean, fontSize, box, inTable ? key : "", tint);
    if (!inTable && w.settings().get_text("Language") == "ENGLISH") label.text = english;
    return label;
}

engine::Label& Counter(World& w, SceneObject* parent, const std::string& name, vec2 at, float fontSize, vec2 box,
                       engine::TextAlign align = engine::TextAlign::left) {
    engine::Label& label = ui::Text(w, parent, name, at, "0", fontSize, box, {}, kLight);
    label.outline = ui::kOutline;
    label.align = align;
    return label;
}

engine::Button& CaptionButton(World& w, SceneObject* parent, const std::string& name, vec2 at, vec2 size,
                              const std::string& sprite, std::function<void()> onClick, const std::string& korean,
                              const std::string& english, const std::string& key) {
    engine::Button& button = ui::MakeButton(w, parent, name, at, size, sprite, std::move(onClick));
    Caption(w, &button.object(), "Text", {0, 0}, korean, english, key, size.y * 0.36f, size, kLight).outline =
        ui::kOutline;
    return button;
}

// A marker at the screen edge; it never takes a tap from what lies below.
SceneObject& Marker(World& w, SceneObject* parent, const std::string& name, const std::string& sprite) {
    engine::Image& image = ui::Picture(w, parent, name, {0, 0}, {72, 72}, sprite);
    image.catches_pointer = false;
    image.object().set_active(false);
    return image.object();
}

void BuildCounters(World& w, SceneObject& hud, InGameUIMgr& ui, InGameMgr& stage) {
    SceneObject& top = ui::Picture(w, &hud, "TopBar", {400, 676}, {760, 76}, "hud_plate").object();
    ui::Picture(w, &top, "GoldIcon", {-330, 0}, {52, 52}, "icon_gold").catches_pointer = false;
    ui.GoldText = &Counter(w, &top, "GoldText", {-200, 0}, 34, {200, 56});
    ui::Picture(w, &top, "ClockIcon", {-60, 0}, {52, 52}, "icon_clock").catches_pointer = false;
    ui.PlaytimeText = &Counter(w, &top, "PlaytimeText", {60, 0}, 34, {180, 56}, engine::TextAlign::center);
    ui.StageNumberText = &Counter(w, &top, "StageNumberText", {220, 0}, 34, {100, 56}, engine::TextAlign::center);
    ui.crrChapterText = &Counter(w, &top, "crrChapterText", {320, 0}, 28, {100, 56}, engine::TextAlign::center);
    top.get_component<engine::Image>()->catches_pointer = false;

    ui::MakeButton(w, &hud, "OpenSetting", {1226, 666}, {84, 84}, "button_settings", [&stage] { stage.OpenSetting(); });
}

// Two columns under the top bar, clear of the joystick: the houses (icon, count, price) and the
// towers (icon, price).
void BuildHouseStatus(World& w, SceneObject& hud, InGameUIMgr& ui) {
    static constexpr const char* icons[] = {"icon_chick", "icon_chicken", "icon_duck", "icon_rabbit"};
    SceneObject& houses = ui::Node(w, &hud, "HouseStatus", {50, 0});
    for (int i = 0; i < 4; ++i) {
        const float y = 590 - 70.0f * i;
        ui::Picture(w, &houses, std::string("HouseIcon") + std::to_string(i + 1), {0, y}, {56, 56}, icons[i])
            .catches_pointer = false;
        ui.HouseStatusBar.push_back(&Counter(w, &houses, "HouseStatusBar" + std::to_string(i + 1), {62, y + 12}, 28,
                                             {60, 34}));
        ui.HousePayTexts.push_back(
            &Counter(w, &houses, "HousePayTexts" + std::to_string(i + 1), {77, y - 16}, 22, {90, 30}));
    }
    SceneObject& towers = ui::Node(w, &hud, "TowerStatus", {175, 0});
    for (int i = 0; i < 3; ++i) {
        const float y = 590 - 70.0f * i;
        ui::Picture(w, &towers, "TowerIcon" + std::to_string(i + 1), {0, y}, {50, 50},
                    "tower_lv" + std::to_string(i + 1))
            .catches_pointer = false;
        ui.TowerPayTexts.push_back(&Counter(w, &towers, "TowerPayTexts" + std::to_string(i + 1), {72, y}, 22, {90, 30}));
    }
}

void BuildActionBar(World& w, SceneObject& hud, const StageConfig& c, InGameUIMgr& ui, InGameMgr& stage) {
    SceneObject& bar = ui::Node(w, &hud, "ActionBar", {1000, 100});
    for (int k = 0; k < 3; ++k) {
        engine::Button& slot = ui::MakeButton(w, &bar, "SwitchActionBtn:" + std::to_string(k), {-150 + 100.0f * k, -20},
                                              {88, 88}, c.ActionSpriteList[k], [&ui, k] { ui.SwitchActionBtn(k); });
        ui.ActionButtons.push_back(&slot);
    }
    engine::Button& main =
        ui::MakeButton(w, &bar, "DoAction", {180, 10}, {150, 150}, c.ActionSpriteList[3], [&stage] { stage.DoAction(); });
    ui.ActionButtons.push_back(&main);
    engine::Image& blocked = ui::Picture(w, &bar, "CannotuseAction", {180, 10}, {150, 150}, "action_blocked");
    blocked.catches_pointer = false;  // a press still reaches the button, which names the reason
    ui.CannotuseAction = &blocked.object();
    blocked.object().set_active(false);

    engine::Label& price = Counter(w, &bar, "trapPayText", {180, 112}, 30, {160, 40}, engine::TextAlign::center);
    ui.trapPayText = &price;
    price.object().set_active(false);

    SceneObject& chooser = ui::Node(w, &bar, "HouseActionPanel", {-50, 105});
    for (int level = 1; level <= 4; ++level)
        ui::MakeButton(w, &chooser, "SetBuildingLevel:" + std::to_string(level), {-150 + 72.0f * level, 0}, {64, 64},
                       "level_pip_" + std::to_string(level), [&ui, level] { ui.SetBuildingLevel(level); });
    ui.HouseActionPanel = &chooser;
    chooser.set_active(false);
    ui.ActionSpriteList = c.ActionSpriteList;
    ui.HouseSprites = c.HouseSprites;
    ui.TowerSprites = c.TowerSprites;
}

void BuildKeySeller(World& w, SceneObject& hud, InGameUIMgr& ui, InGameMgr& stage) {
    SceneObject& seller = ui::Node(w, &hud, "KeySellerUI", {640, 580});
    CaptionButton(w, &seller, "BuyFinalKey", {0, 0}, {300, 90}, "button_key", [&stage] { stage.BuyFinalKey(); },
                  "열쇠 사기 10000", "Buy the key 10000", "ingame_buy_key");
    ui.KeySellerUI = &seller;
    seller.set_active(false);
}

void BuildMessageBox(World& w, SceneObject& hud, InGameUIMgr& ui) {
    engine::Image& box = ui::Picture(w, &hud, "InfoMsg", {640, 500}, {760, 70}, "message_banner");
    box.catches_pointer = false;
    engine::Label& text = ui::Text(w, &box.object(), "infoText", {0, 0}, "", 26, {720, 56}, {}, kLight);
    text.outline = ui::kOutline;
    ui.infoText = &text;
    ui.InfoMsg = &box.object();
    box.object().set_active(false);
}

void BuildProgress(World& w, SceneObject& hud, HudParts& parts) {
    SceneObject& holder = ui::Node(w, &hud, "cutTreeBar", {640, 230});
    auto& slider = holder.add_component<engine::Slider>();
    slider.size = {260, 30};
    slider.back_sprite = "progress_back";
    slider.fill_sprite = "progress_fill";
    engine::Image& icon = ui::Picture(w, &holder, "SliderImage", {-160, 0}, {52, 52}, "icon_gold");
    icon.catches_pointer = false;
    parts.cutTreeBar = &slider;
    parts.SliderImage = &icon;
    holder.set_active(false);
}

void BuildResultPanel(World& w, SceneObject& hud, InGameUIMgr& ui, InGameMgr& stage) {
    SceneObject& panel = ui::Dialog(w, &hud, "GameResultPanel", {720, 520}, "panel_dialog");
    ui.GameResultPanel = panel.parent();
    SceneObject& win = ui::Picture(w, &panel, "WinImage", {0, 150}, {300, 160}, "result_win").object();
    Caption(w, &win, "WinCaption", {0, -110}, "스테이지 클리어!", "Stage clear!", "ingame_clear", 36, {600, 56});
    CaptionButton(w, &win, "ShowAD:4", {-170, -350}, {300, 90}, "button_purple", [&stage] { stage.ShowAD(4); },
                  "광고 보고 2배", "Double it (ad)", "ingame_double_reward");
    SceneObject& lose = ui::Picture(w, &panel, "LoseImage", {0, 150}, {300, 160}, "result_lose").object();
    Caption(w, &lose, "LoseCaption", {0, -110}, "늑대에게 졌어요...", "The wolves won...", "ingame_failed", 36,
            {600, 56});
    CaptionButton(w, &lose, "ShowAD:2", {-170, -260}, {300, 80}, "button_purple", [&stage] { stage.ShowAD(2); },
                  "광고 보고 부활", "Revive (ad)", "ingame_revive_ad");
    CaptionButton(w, &lose, "ReviveWithMoney", {170, -260}, {300, 80}, "button_blue",
                  [&stage] { stage.ReviveWithMoney(); }, "1000 캐시로 부활", "Revive: 1000 cash",
                  "ingame_revive_cash");
    ui::Picture(w, &panel, "RewardIcon", {-60, -30}, {56, 56}, "icon_cash").catches_pointer = false;
    ui.GameRewardText = &ui::Text(w, &panel, "GameRewardText", {40, -30}, "0", 40, {160, 60});
    CaptionButton(w, &panel, "GoLobby", {170, -200}, {300, 90}, "button_green", [&stage] { stage.GoLobby(); },
                  "로비로", "Lobby", "setting_home");
    ui.WinImage = &win;
    ui.LoseImage = &lose;
    ui.GameResultPanel->set_active(false);
}

void BuildOffers(World& w, SceneObject& hud, InGameUIMgr& ui, InGameMgr& stage) {
    SceneObject& time = ui::Dialog(w, &hud, "doubleTimePanel", {680, 400}, "panel_dialog");
    ui.doubleTimePanel = time.parent();
    Caption(w, &time, "Title", {0, 120}, "1분 남았어요!", "One minute left!", "ingame_time_title", 40, {600, 60});
    Caption(w, &time, "Body", {0, 40}, "광고를 보면 180초가 늘어나요.", "Watch an ad for 180 more seconds.",
            "ingame_time_body", 28, {620, 50});
    CaptionButton(w, &time, "ShowAD:1", {-150, -110}, {260, 90}, "button_purple", [&stage] { stage.ShowAD(1); },
                  "광고 보기", "Watch ad", "adpage_watch");
    CaptionButton(w, &time, "CloseDoubleTimeUI", {150, -110}, {260, 90}, "button_grey",
                  [&ui] { ui.CloseDoubleTimeUI(); }, "괜찮아요", "No thanks", "ingame_decline");
    ui.doubleTimePanel->set_active(false);

    SceneObject& offer = ui::Dialog(w, &hud, "RouletteAdPanel", {680, 400}, "panel_dialog");
    ui.RouletteAdPanel = offer.parent();
    ui::Picture(w, &offer, "RouletteBox", {0, 100}, {110, 110}, "roulette_box").catches_pointer = false;
    Caption(w, &offer, "Body", {0, 10}, "광고를 보고 룰렛을 돌릴까요?", "Watch an ad and spin the roulette?",
            "ingame_roulette_offer", 28, {620, 50});
    CaptionButton(w, &offer, "ShowAD:3", {-150, -110}, {260, 90}, "button_purple", [&stage] { stage.ShowAD(3); },
                  "광고 보기", "Watch ad", "adpage_watch");
    CaptionButton(w, &offer, "CloseRouletteAdPanel", {150, -110}, {260, 90}, "button_grey",
                  [&ui] { ui.CloseRouletteAdPanel(); }, "괜찮아요", "No thanks", "ingame_decline");
    ui.RouletteAdPanel->set_active(false);
}

// The wheel two levels below the panel, its prizes at the centres of their sectors.
void BuildRoulette(World& w, SceneObject& hud, const StageConfig& c, InGameUIMgr& ui, rouletteMgr& roulette) {
    SceneObject& panel = ui::Dialog(w, &hud, "roulettePanel", {640, 640}, "panel_dialog");
    ui.roulettePanel = panel.parent();
    engine::Image& wheel = ui::Picture(w, &panel, "wheel", {0, 30}, {460, 460}, "roulette_wheel_plain");
    wheel.catches_pointer = false;
    const int count = static_cast<int>(c.prizes.size());
    const int sector = 360 / count;
    for (int i = 0; i < count; ++i) {
        const float centre = static_cast<float>(sector) * 0.5f + static_cast<float>((i * 360) / count);
        const float rad = centre * engine::deg_to_rad;
        engine::Image& prize = ui::Picture(w, &wheel.object(), c.prizes[i].name,
                                           {-150 * std::sin(rad), 150 * std::cos(rad)}, {96, 96}, c.prizes[i].sprite);
        prize.catches_pointer = false;
        prize.object().set_local_rotation({0, 0, centre});
    }
    ui::Picture(w, &panel, "Pointer", {0, 270}, {60, 70}, "roulette_pointer").catches_pointer = false;
    CaptionButton(w, &panel, "Roll", {0, -260}, {240, 84}, "button_green", [&roulette] { roulette.Roll(); }, "돌리기",
                  "Spin", "ingame_spin");
    roulette.wheel = &wheel.object();
    roulette.initSpeed = c.initSpeed;
    roulette.breakSpeed = c.breakSpeed;
    roulette.keepSpeedTimeMin = c.keepSpeedTimeMin;
    roulette.keepSpeedTimeMax = c.keepSpeedTimeMax;
    ui.roulettePanel->set_active(false);
}

}  // namespace

HudParts BuildHud(World& w, const StageConfig& c, InGameMgr& stage, int wolfMarkers,
                  const std::function<void(SceneObject& canvas)>& underPanels) {
    HudParts parts;
    SceneObject& hud = ui::Node(w, nullptr, "InGameUI", {0, 0});
    hud.add_component<engine::Canvas>(0);
    InGameUIMgr& ui = hud.add_component<InGameUIMgr>();
    rouletteMgr& roulette = hud.add_component<rouletteMgr>();
    ui.redColor = c.redColor;
    ui.whiteColor = c.whiteColor;

    // Markers first: everything else of the HUD is drawn, and hit, over them.
    for (int k = 0; k < wolfMarkers; ++k)
        parts.WolfIndicators.push_back(&Marker(w, &hud, "WolfIndicator" + std::to_string(k), "marker_wolf"));
    parts.houseIndicator = &Marker(w, &hud, "houseIndicator", "marker_house");
    parts.GoalIndicator = &Marker(w, &hud, "GoalIndicator", "marker_goal");

    BuildCounters(w, hud, ui, stage);
    BuildHouseStatus(w, hud, ui);
    BuildActionBar(w, hud, c, ui, stage);
    BuildKeySeller(w, hud, ui, stage);
    BuildMessageBox(w, hud, ui);
    BuildProgress(w, hud, parts);
    if (underPanels) underPanels(hud);
    BuildResultPanel(w, hud, ui, stage);
    BuildOffers(w, hud, ui, stage);
    BuildRoulette(w, hud, c, ui, roulette);

    ui.PlaytimeText->text = InGameUIMgr::PlayTimeText(c.MAX_PLAYTIME);
    for (size_t i = 0; i < ui.HousePayTexts.size(); ++i) ui.HousePayTexts[i]->text = std::to_string(c.HOUSE_PAYS[i]);
    for (size_t i = 0; i < ui.TowerPayTexts.size(); ++i) ui.TowerPayTexts[i]->text = std::to_string(c.TOWER_PAYS[i]);
    parts.canvas = &hud;
    parts.ui = &ui;
    parts.roulette = &roulette;
    return parts;
}

}  // namespace scenes
