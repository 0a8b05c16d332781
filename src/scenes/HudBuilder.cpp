#include "scenes/HudBuilder.hpp"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "hud/EdgePulse.hpp"
#include "hud/InGameUIMgr.hpp"
#include "scenes/LevelRing.hpp"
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
                       const std::string& key, float fontSize, vec2 box, engine::color tint = ui::kInk) {
    return ui::Text(w, parent, name, at, korean, fontSize, box, key, tint);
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
                              const std::string& key) {
    engine::Button& button = ui::MakeButton(w, parent, name, at, size, sprite, std::move(onClick));
    // The caption keeps clear of the button's rounded ends and its shadow.
    Caption(w, &button.object(), "Text", {0, size.y * 0.04f}, korean, key, size.y * 0.34f,
            {size.x * 0.86f, size.y * 0.62f}, kLight)
        .outline = ui::kOutline;
    return button;
}

// A panel's title on the red ribbon, in the panel's language.
engine::Label& RibbonCaption(World& w, SceneObject* parent, const std::string& name, vec2 at, const std::string& korean,
                             const std::string& key) {
    engine::Image& ribbon = ui::Picture(w, parent, name, at, {440, 94}, "ribbon");
    ribbon.catches_pointer = false;
    engine::Label& label =
        Caption(w, &ribbon.object(), "Text", {0, 8}, korean, key, 36, {360, 52}, engine::color::white());
    label.outline = ui::kOutline;
    return label;
}

engine::Image& Icon(World& w, SceneObject* parent, const std::string& name, vec2 at, vec2 size,
                    const std::string& sprite) {
    engine::Image& icon = ui::Picture(w, parent, name, at, size, sprite);
    icon.catches_pointer = false;
    return icon;
}

// A marker at the screen edge; it never takes a tap from what lies below.
SceneObject& Marker(World& w, SceneObject* parent, const std::string& name, const std::string& sprite) {
    SceneObject& marker = Icon(w, parent, name, {0, 0}, {72, 72}, sprite).object();
    marker.set_active(false);
    return marker;
}

// Under every control: the red edge that beats while a wolf chases the farmer, and the banner
// that names the stage and its goal for its first three seconds.
void BuildFeedback(World& w, SceneObject& hud, InGameUIMgr& ui) {
    engine::Image& glow = Icon(w, &hud, "ChaseGlow", ui::kCentre, ui::kScreen, "edge_glow");
    auto& pulse = glow.object().add_component<EdgePulse>();
    pulse.image = &glow;
    glow.object().set_active(false);
    ui.ChaseGlow = &glow.object();

    engine::Image& banner = Icon(w, &hud, "StageBanner", {640, 400}, {820, 150}, "message_banner");
    engine::Label& word = Caption(w, &banner.object(), "StageBannerWord", {-110, 28}, "스테이지", "ingame_banner_stage",
                                  44, {300, 60}, kLight);
    word.outline = ui::kOutline;
    word.align = engine::TextAlign::right;
    engine::Label& number = ui::Text(w, &banner.object(), "StageBannerText", {110, 28}, "", 44, {120, 60}, {}, kLight);
    number.outline = ui::kOutline;
    number.align = engine::TextAlign::left;
    engine::Label& goal = Caption(w, &banner.object(), "StageBannerGoal", {0, -30},
                                  "골드 10000으로 열쇠를 사서 문으로!", "ingame_banner_goal", 28, {740, 44}, kLight);
    goal.outline = ui::kOutline;
    banner.object().set_active(false);
    ui.StageBanner = &banner.object();
    ui.StageBannerText = &number;
}

void BuildCounters(World& w, SceneObject& hud, InGameUIMgr& ui, InGameMgr& stage) {
    SceneObject& top = Icon(w, &hud, "TopBar", {400, 676}, {760, 76}, "hud_plate").object();
    Icon(w, &top, "GoldIcon", {-330, 0}, {52, 52}, "icon_gold");
    ui.GoldText = &Counter(w, &top, "GoldText", {-200, 0}, 34, {200, 56});
    Icon(w, &top, "ClockIcon", {-60, 0}, {52, 52}, "icon_clock");
    ui.PlaytimeText = &Counter(w, &top, "PlaytimeText", {60, 0}, 34, {180, 56}, engine::TextAlign::center);
    ui.StageNumberText = &Counter(w, &top, "StageNumberText", {220, 0}, 34, {100, 56}, engine::TextAlign::center);
    ui.crrChapterText = &Counter(w, &top, "crrChapterText", {320, 0}, 28, {100, 56}, engine::TextAlign::center);

    ui::MakeButton(w, &hud, "OpenSetting", {1226, 666}, {84, 84}, "button_settings", [&stage] { stage.OpenSetting(); });
}

// Two columns under the top bar, clear of the joystick: the houses (icon, count, price) and the
// towers (icon, price), on a dim backdrop that keeps the numbers readable over any ground. A tap
// folds it to a slim strip of the house counts (the prices are on the level chooser too), and
// opens it again; it starts folded, to leave the field in view.
void BuildHouseStatus(World& w, SceneObject& hud, InGameUIMgr& ui) {
    static constexpr const char* icons[] = {"icon_chick", "icon_chicken", "icon_duck", "icon_rabbit"};
    struct Fold {
        engine::Button* backdrop = nullptr;
        engine::Image* arrow = nullptr;
        SceneObject* towers = nullptr;
        std::vector<engine::Label*> pays;
        bool open = true;
        void Set(bool on) {
            open = on;
            backdrop->size = on ? vec2{256, 280} : vec2{112, 280};
            backdrop->object().set_position({on ? 138.0f : 66.0f, 485, 0});
            arrow->sprite = on ? "button_arrow_left" : "button_arrow_right";
            arrow->object().set_local_position({on ? 108.0f : 36.0f, -122, 0});
            towers->set_active(on);
            for (engine::Label* p : pays) p->object().set_active(on);
        }
    };
    auto fold = std::make_shared<Fold>();
    engine::Button& backdrop =
        ui::MakeButton(w, &hud, "ToggleStatusPanel", {138, 485}, {256, 280}, "", [fold] { fold->Set(!fold->open); });
    backdrop.tint = {0.12f, 0.07f, 0.03f, 0.28f};
    fold->backdrop = &backdrop;
    fold->arrow = &Icon(w, &backdrop.object(), "FoldArrow", {108, -122}, {30, 30}, "button_arrow_left");
    SceneObject& houses = ui::Node(w, &hud, "HouseStatus", {50, 0});
    for (int i = 0; i < 4; ++i) {
        const float y = 590 - 70.0f * i;
        Icon(w, &houses, std::string("HouseIcon") + std::to_string(i + 1), {0, y}, {56, 56}, icons[i]);
        ui.HouseStatusBar.push_back(
            &Counter(w, &houses, "HouseStatusBar" + std::to_string(i + 1), {62, y + 12}, 28, {60, 34}));
        ui.HousePayTexts.push_back(
            &Counter(w, &houses, "HousePayTexts" + std::to_string(i + 1), {77, y - 16}, 22, {90, 30}));
        fold->pays.push_back(ui.HousePayTexts.back());
    }
    SceneObject& towers = ui::Node(w, &hud, "TowerStatus", {175, 0});
    for (int i = 0; i < 3; ++i) {
        const float y = 590 - 70.0f * i;
        Icon(w, &towers, "TowerIcon" + std::to_string(i + 1), {0, y}, {50, 50}, "tower_lv" + std::to_string(i + 1));
        ui.TowerPayTexts.push_back(
            &Counter(w, &towers, "TowerPayTexts" + std::to_string(i + 1), {72, y}, 22, {90, 30}));
    }
    fold->towers = &towers;
    fold->Set(false);
}

// The row of three slot buttons, the big main button with the main action, the price label over it
// and, for houses, the level chooser over the row. Every button lies on its round backing; the
// backing answers a tap like the icon on it.
void BuildActionBar(World& w, SceneObject& hud, const StageConfig& c, InGameUIMgr& ui, InGameMgr& stage) {
    SceneObject& bar = ui::Node(w, &hud, "ActionBar", {1000, 100});
    for (int k = 0; k < 3; ++k) {
        const vec2 at{-160 + 112.0f * k, -30};
        auto press = [&ui, k] { ui.SwitchActionBtn(k); };
        ui::MakeButton(w, &bar, "ActionSlot:" + std::to_string(k), at, {104, 104}, "action_button_slot", press);
        engine::Button& slot =
            ui::MakeButton(w, &bar, "SwitchActionBtn:" + std::to_string(k), at, {74, 74}, c.ActionSpriteList[k], press);
        slot.keep_aspect = true;
        ui.ActionButtons.push_back(&slot);
    }
    const vec2 mainAt{180, 5};
    auto act = [&stage] { stage.DoAction(); };
    ui::MakeButton(w, &bar, "ActionMain", mainAt, {176, 176}, "action_button_main", act);
    engine::Button& main = ui::MakeButton(w, &bar, "DoAction", mainAt, {112, 112}, c.ActionSpriteList[3], act);
    main.keep_aspect = true;
    ui.ActionButtons.push_back(&main);
    engine::Image& blocked = Icon(w, &bar, "CannotuseAction", mainAt, {176, 176}, "action_blocked");
    ui.CannotuseAction = &blocked.object();  // a press still reaches the button, which names the reason
    blocked.object().set_active(false);

    // The price sits on its own plate, which shows and hides with it.
    SceneObject& priceObj = ui::Node(w, &bar, "trapPayText", {180, 122});
    auto& plate = priceObj.add_component<engine::Image>();
    plate.sprite = "hud_plate";
    plate.size = {150, 46};
    plate.catches_pointer = false;
    engine::Label& price = priceObj.add_component<engine::Label>();
    price.text = "0";
    price.font_size = 28;
    price.size = {130, 40};
    price.tint = kLight;
    price.outline = ui::kOutline;
    ui.trapPayText = &price;
    priceObj.set_active(false);

    // The level chooser, for houses (four levels) and towers (three), each level with its price.
    SceneObject& chooser = ui::Node(w, &bar, "HouseActionPanel", {0, 80});
    auto& ring = chooser.add_component<LevelRing>();
    ring.ui = &ui;
    ring.ring = &Icon(w, &chooser, "LevelRing", {-180, 0}, {82, 82}, "level_pip_selected").object();
    for (int level = 1; level <= 4; ++level) {
        SceneObject& pip =
            ui::MakeButton(w, &chooser, "SetBuildingLevel:" + std::to_string(level), {-256 + 76.0f * level, 0},
                           {68, 68}, "level_pip_" + std::to_string(level), [&ui, level] { ui.SetBuildingLevel(level); })
                .object();
        ring.levelButtons.push_back(&pip);
        ui.LevelChoices.push_back(&pip);
        engine::Label& pay = Counter(w, &pip, "LevelPay", {0, 46}, 20, {76, 26}, engine::TextAlign::center);
        pay.text = "";
        ui.LevelPayTexts.push_back(&pay);
    }
    ui.HouseActionPanel = &chooser;
    chooser.set_active(false);
    ui.ActionSpriteList = c.ActionSpriteList;
    ui.HouseSprites = c.HouseSprites;
    ui.TowerSprites = c.TowerSprites;
}

// A wide button with the key on its left end, high in the middle of the screen.
void BuildKeySeller(World& w, SceneObject& hud, InGameUIMgr& ui, InGameMgr& stage) {
    SceneObject& seller = ui::Node(w, &hud, "KeySellerUI", {640, 586});
    engine::Button& buy = ui::MakeButton(w, &seller, "BuyFinalKey", {20, 0}, {300, 100}, "button_orange",
                                         [&stage] { stage.BuyFinalKey(); });
    Caption(w, &buy.object(), "Text", {32, 4}, "열쇠 사기 10000", "ingame_buy_key", 30, {210, 76}, kLight).outline =
        ui::kOutline;
    Icon(w, &buy.object(), "KeyIcon", {-150, 0}, {112, 112}, "button_key");
    ui.KeySellerUI = &seller;
    seller.set_active(false);
}

void BuildMessageBox(World& w, SceneObject& hud, InGameUIMgr& ui) {
    engine::Image& box = Icon(w, &hud, "InfoMsg", {640, 478}, {820, 96}, "message_banner");
    engine::Label& text = ui::Text(w, &box.object(), "infoText", {0, 2}, "", 28, {740, 64}, {}, kLight);
    text.outline = ui::kOutline;
    ui.infoText = &text;
    ui.InfoMsg = &box.object();
    box.object().set_active(false);
}

void BuildProgress(World& w, SceneObject& hud, HudParts& parts) {
    SceneObject& holder = ui::Node(w, &hud, "cutTreeBar", {660, 226});
    auto& slider = holder.add_component<engine::Slider>();
    slider.size = {300, 30};
    slider.back_sprite = "slider_back";
    slider.fill_sprite = "slider_fill";
    engine::Image& icon = Icon(w, &holder, "SliderImage", {-180, 0}, {56, 56}, "icon_gold");
    parts.cutTreeBar = &slider;
    parts.SliderImage = &icon;
    holder.set_active(false);
}

// The result: the ribbon names it, the picture shows it, the cash it paid below; then the advert
// offer (or the two revives) and, at the bottom, the way back to the lobby.
void BuildResultPanel(World& w, SceneObject& hud, InGameUIMgr& ui, InGameMgr& stage) {
    SceneObject& panel = ui::Dialog(w, &hud, "GameResultPanel", {800, 600}, "panel_dialog");
    ui.GameResultPanel = panel.parent();
    SceneObject& win = Icon(w, &panel, "WinImage", {0, 112}, {220, 165}, "result_win").object();
    RibbonCaption(w, &win, "WinCaption", {0, 166}, "스테이지 클리어!", "ingame_clear");
    CaptionButton(
        w, &win, "ShowAD:4", {0, -217}, {320, 84}, "button_purple", [&stage] { stage.ShowAD(4); }, "광고 보고 2배",
        "ingame_double_reward");
    SceneObject& lose = Icon(w, &panel, "LoseImage", {0, 112}, {220, 165}, "result_lose").object();
    RibbonCaption(w, &lose, "LoseCaption", {0, 166}, "늑대에게 졌어요...", "ingame_failed");
    CaptionButton(
        w, &lose, "ShowAD:2", {-168, -217}, {310, 84}, "button_purple", [&stage] { stage.ShowAD(2); }, "광고 보고 부활",
        "ingame_revive_ad");
    ui.ReviveCashButton = &CaptionButton(
        w, &lose, "ReviveWithMoney", {168, -217}, {310, 84}, "button_blue", [&stage] { stage.ReviveWithMoney(); },
        "1000 캐시로 부활", "ingame_revive_cash");
    SceneObject& timeOut = Icon(w, &panel, "TimeOutImage", {0, 112}, {220, 165}, "result_timeout").object();
    RibbonCaption(w, &timeOut, "TimeOutCaption", {0, 166}, "시간이 다 됐어요...", "ingame_timeout");
    timeOut.set_active(false);
    ui.TimeOutImage = &timeOut;
    Icon(w, &panel, "RewardIcon", {-56, -12}, {56, 56}, "icon_cash");
    engine::Label& reward = ui::Text(w, &panel, "GameRewardText", {44, -12}, "0", 42, {140, 60});
    reward.align = engine::TextAlign::left;
    ui.GameRewardText = &reward;
    CaptionButton(
        w, &panel, "GoLobby", {0, -204}, {280, 84}, "button_green", [&stage] { stage.GoLobby(); }, "로비로",
        "setting_home");
    ui.WinImage = &win;
    ui.LoseImage = &lose;
    ui.GameResultPanel->set_active(false);
}

// A pop-up that offers an advert: ribbon, picture, one line, "watch" and "no thanks".
// A last-minute offer: picture, title, a line of text, the advert button and the decline button.
struct Offer {
    const char* name;
    const char* icon;
    const char* title;
    const char* titleKey;
    const char* body;
    const char* bodyKey;
    const char* watchName;  // the buttons, named after their operations
    const char* declineName;
    std::function<void()> watch, decline;
};

// Builds the offer hidden and returns the object that shows it.
SceneObject* OfferPanel(World& w, SceneObject& hud, const Offer& o) {
    SceneObject& panel = ui::Dialog(w, &hud, o.name, {700, 440}, "panel_dialog");
    Icon(w, &panel, "Picture", {0, 62}, {104, 104}, o.icon);
    RibbonCaption(w, &panel, "Title", {0, 205}, o.title, o.titleKey);
    Caption(w, &panel, "Body", {0, -22}, o.body, o.bodyKey, 28, {600, 50});
    CaptionButton(w, &panel, o.watchName, {-150, -118}, {260, 84}, "button_purple", o.watch, "광고 보기",
                  "adpage_watch");
    CaptionButton(w, &panel, o.declineName, {150, -118}, {260, 84}, "button_grey", o.decline, "괜찮아요",
                  "ingame_decline");
    SceneObject* shown = panel.parent();
    shown->set_active(false);
    return shown;
}

void BuildOffers(World& w, SceneObject& hud, InGameUIMgr& ui, InGameMgr& stage) {
    ui.doubleTimePanel =
        OfferPanel(w, hud,
                   {"doubleTimePanel", "icon_clock", "1분 남았어요!", "ingame_time_title",
                    "광고를 보면 180초가 늘어나요.", "ingame_time_body", "ShowAD:1", "CloseDoubleTimeUI",
                    [&stage] { stage.ShowAD(1); }, [&ui] { ui.CloseDoubleTimeUI(); }});
    ui.RouletteAdPanel =
        OfferPanel(w, hud,
                   {"RouletteAdPanel", "roulette_box", "행운의 룰렛!", "ingame_roulette_title",
                    "광고를 보고 룰렛을 돌릴까요?", "ingame_roulette_offer", "ShowAD:3", "CloseRouletteAdPanel",
                    [&stage] { stage.ShowAD(3); }, [&ui] { ui.CloseRouletteAdPanel(); }});
}

// What each prize of the wheel is called beside it.
struct PrizeName {
    const char* prize;
    const char* korean;
};
constexpr PrizeName kPrizeNames[] = {
    {"houseDiscount", "가축 50원 할인"}, {"speedUp", "이동 속도 증가"},  {"gainCash", "100 캐시"},
    {"towerDiscount", "벌 100원 할인"},  {"gainTime", "시간 30초 연장"},
};

// The legend beside the wheel: every prize's picture and its name, in the wheel's order.
void BuildPrizeLegend(World& w, SceneObject& panel, const StageConfig& c) {
    SceneObject& legend = ui::Node(w, &panel, "PrizeList", {235, 30});
    const float step = 76, top = step * (static_cast<float>(c.prizes.size()) - 1) / 2;
    for (size_t i = 0; i < c.prizes.size(); ++i) {
        const std::string& name = c.prizes[i].name;
        const float y = top - step * static_cast<float>(i);
        Icon(w, &legend, "PrizeIcon" + std::to_string(i), {-165, y}, {66, 66}, c.prizes[i].sprite);
        const PrizeName* known = nullptr;
        for (const PrizeName& p : kPrizeNames)
            if (name == p.prize) known = &p;
        engine::Label& label = Caption(w, &legend, "PrizeName" + std::to_string(i), {45, y},
                                       known ? known->korean : name, "ingame_prize_" + name, 28, {330, 56});
        label.align = engine::TextAlign::left;
    }
}

// The wheel two levels below the panel, its prizes at the centres of their sectors, the pointer on
// top; the legend and the spin button beside it.
void BuildRoulette(World& w, SceneObject& hud, const StageConfig& c, InGameUIMgr& ui, rouletteMgr& roulette) {
    SceneObject& panel = ui::Dialog(w, &hud, "roulettePanel", {1000, 620}, "panel_large");
    ui.roulettePanel = panel.parent();
    RibbonCaption(w, &panel, "Title", {235, 292}, "행운의 룰렛!", "ingame_roulette_title");
    engine::Image& wheel = Icon(w, &panel, "wheel", {-225, -18}, {470, 470}, "roulette_wheel_plain");
    const int count = static_cast<int>(c.prizes.size());
    const int sector = 360 / count;
    for (int i = 0; i < count; ++i) {
        const float centre = static_cast<float>(sector) * 0.5f + static_cast<float>((i * 360) / count);
        const float rad = centre * engine::deg_to_rad;
        engine::Image& prize = Icon(w, &wheel.object(), c.prizes[i].name, {-152 * std::sin(rad), 152 * std::cos(rad)},
                                    {96, 96}, c.prizes[i].sprite);
        prize.object().set_local_rotation({0, 0, centre});
    }
    Icon(w, &panel, "Pointer", {-225, 238}, {62, 78}, "roulette_pointer");
    BuildPrizeLegend(w, panel, c);
    CaptionButton(
        w, &panel, "Roll", {235, -222}, {260, 88}, "button_green", [&roulette] { roulette.Roll(); }, "돌리기",
        "ingame_spin");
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

    BuildFeedback(w, hud, ui);
    BuildCounters(w, hud, ui, stage);
    BuildHouseStatus(w, hud, ui);
    BuildActionBar(w, hud, c, ui, stage);
    BuildKeySeller(w, hud, ui, stage);
    BuildMessageBox(w, hud, ui);
    BuildProgress(w, hud, parts);
    if (underPanels) underPanels(hud);
    // Everything so far is a control or a panel of the playfield: the markers keep off them.
    std::vector<engine::Widget*> controls;
    hud.get_components_in_children<engine::Widget>(controls, true);
    for (engine::Widget* c : controls)
        if (c->size.x < 1000) ui.MarkerClearance.push_back(c);
    // The markers are placed clear of the controls (InGameUIMgr::ClearOfControls) and take no
    // taps. The pop-up panels cover them.
    for (int k = 0; k < wolfMarkers; ++k)
        parts.WolfIndicators.push_back(&Marker(w, &hud, "WolfIndicator" + std::to_string(k), "marker_wolf"));
    parts.houseIndicator = &Marker(w, &hud, "houseIndicator", "marker_house");
    parts.GoalIndicator = &Marker(w, &hud, "GoalIndicator", "marker_goal");
    BuildResultPanel(w, hud, ui, stage);
    BuildOffers(w, hud, ui, stage);
    BuildRoulette(w, hud, c, ui, roulette);

    ui.PlaytimeText->text = InGameUIMgr::PlayTimeText(c.MAX_PLAYTIME);
    ui.UpdateHousePay(c.HOUSE_PAYS);
    ui.UpdateTowerPay(c.TOWER_PAYS);
    parts.canvas = &hud;
    parts.ui = &ui;
    parts.roulette = &roulette;
    return parts;
}

}  // namespace scenes
