#include "scenes/BootScene.hpp"

#include <string>
#include <utility>
#include <vector>

#include "engine/audio.hpp"
#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/shown_in.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "scenes/LobbyKeys.hpp"
#include "scenes/TutorialDots.hpp"
#include "scenes/UiFactory.hpp"
#include "services/EffectMusicMgr.hpp"
#include "services/RewardedAdsManager.hpp"
#include "shell/LocalizationManager.hpp"
#include "shell/MainController.hpp"

namespace scenes {
namespace {

using engine::SceneObject;
using engine::vec2;
using engine::World;

// The front end's own pages are shown in its scenes only, never during a stage or its loading, so
// that those do not keep their pictures ready.
void ShownOnlyIn(SceneObject& page, std::vector<std::string> scenes) {
    page.add_component<engine::ShownIn>(std::move(scenes));
}
void FrontEndOnly(SceneObject& page) { ShownOnlyIn(page, {"Boot", "Title"}); }

// The tutorial, page by page: picture, label key and Korean text.
struct TutorialPage {
    const char* sprite;
    const char* key;
    const char* text;
};
constexpr TutorialPage kTutorialPages[] = {
    {"tutorial_1", "tutorial_1", "조이스틱을 끌어서 농부를 움직이세요."},
    {"tutorial_2", "tutorial_2", "골드로 가축 집을 지으세요. 집은 10초마다 골드를 벌어 줍니다."},
    {"tutorial_3", "tutorial_3", "벌집 타워와 덫으로 늑대를 막으세요."},
    {"tutorial_4", "tutorial_4", "나무를 베면 50 골드! 하지만 늑대가 올 수도 있어요."},
    {"tutorial_5", "tutorial_5", "10000 골드로 열쇠를 사서 문으로 가면 스테이지 클리어!"},
};

// A clip that the scene gives a source. Until the sounds are built it may be missing: the source
// then stays silent and the log says which file to make.
std::shared_ptr<const engine::AudioClip> SceneClip(World& w, const std::string& path) {
    auto file = w.resources().find_resource(path);
    if (!file) {
        w.log().error("missing sound \"" + path + "\" (expected resources/" + path + ".wav)");
        return nullptr;
    }
    return w.resources().load_clip(*file, w.audio());
}

engine::AudioSource& Source(SceneObject& obj, const char* role) {
    auto& source = obj.add_component<engine::AudioSource>();
    source.role = role;
    return source;
}

// A looping source that plays from the start, muted until the game lets it be heard.
void LoopingSource(engine::AudioSource& source, std::shared_ptr<const engine::AudioClip> clip, bool muted) {
    source.clip = std::move(clip);
    source.loop = true;
    source.play_on_create = true;
    source.set_muted(muted);
}

// The mix: the clips are levelled by loudness at build time (effects about -12 dBFS, the music
// loops -17.5 dBFS), and these gains set the sources against each other. The music's gain brings
// the game's background scales (0.1 in the lobby, 0.07 in a stage) to about -18.5 and -21.5 dBFS,
// under the effects by 8 dB and more; the loading music sits with them.
constexpr float kMusicGain = 8.9f;        // +19 dB
constexpr float kLoadingGain = 0.75f;     // -2.5 dB
constexpr float kLobbyMusicScale = 0.1f;  // the lobby's background scale, from the first start

// Children 0 to 5 of the sound manager are its main, house, wolf, step, loading and interface
// sources.
EffectMusicMgr& BuildSound(World& w, SceneObject& mainUI) {
    engine::AudioSource& music = Source(mainUI, "background");
    music.gain = kMusicGain;
    music.set_volume(kLobbyMusicScale);
    LoopingSource(music, SceneClip(w, "Audio/Music/bgm"), false);
    SceneObject& obj = ui::Node(w, &mainUI, "EffectMusicMgr", {0, 0});
    auto& mgr = obj.add_component<EffectMusicMgr>();
    Source(ui::Node(w, &obj, "mainSource", {0, 0}), "main");
    Source(ui::Node(w, &obj, "houseSource", {0, 0}), "house");
    Source(ui::Node(w, &obj, "wolfSource", {0, 0}), "wolf");
    LoopingSource(Source(ui::Node(w, &obj, "playerSource", {0, 0}), "player"), SceneClip(w, "Audio/Music/step"), true);
    engine::AudioSource& loading = Source(ui::Node(w, &obj, "loadingSource", {0, 0}), "loading");
    loading.gain = kLoadingGain;
    LoopingSource(loading, SceneClip(w, "Audio/Music/loading"), true);
    Source(ui::Node(w, &obj, "interfaceSource", {0, 0}), "ui");
    return mgr;
}

// A widget object named after its field that holds one button named after its operation, so that
// the operation can be shown and hidden with the field.
SceneObject& FieldButton(World& w, SceneObject& parent, const char* field, vec2 at, const char* op, vec2 size,
                         const char* sprite, std::function<void()> onClick, const std::string& caption = {},
                         const std::string& key = {}) {
    SceneObject& holder = ui::Group(w, &parent, field, at, size);
    ui::MakeButton(w, &holder, op, {0, 0}, size, sprite, std::move(onClick), caption, key);
    return holder;
}

void BuildLobby(World& w, SceneObject& mainUI, MainController& ctr) {
    SceneObject& lobby = ui::Group(w, &mainUI, "LobbyUI", ui::kCentre, ui::kScreen);
    ctr.LobbyUI = &lobby;
    FrontEndOnly(lobby);
    ui::Picture(w, &lobby, "LobbyLogo", {0, 130}, {620, 232}, "logo");

    SceneObject& cash = ui::Picture(w, &lobby, "CashPanel", {-470, 300}, {260, 72}, "hud_plate").object();
    ui::Picture(w, &cash, "CashIcon", {-95, 0}, {56, 56}, "icon_cash");
    ctr.CashText = &ui::Text(w, &cash, "CashText", {25, 0}, "0", 34, {180, 60}, {}, engine::color::white());

    SceneObject& stage = ui::Picture(w, &lobby, "StagePanel", {300, 300}, {260, 72}, "hud_plate").object();
    ui::Text(w, &stage, "StageCaption", {-40, 0}, "스테이지", 26, {150, 60}, "lobby_stage", engine::color::white());
    ctr.LobbyStageText = &ui::Text(w, &stage, "LobbyStageText", {80, 0}, "1", 34, {80, 60}, {}, engine::color::white());

    // Shown while the settings file cannot take the player's progress (a full disk, no permission).
    engine::Label& saveWarning = ui::Text(w, &lobby, "SaveWarning", {0, -320}, "지금은 진행 상황을 저장할 수 없어요.",
                                          28, {900, 50}, "lobby_save_failed", engine::color{1, 0.85f, 0.3f, 1});
    saveWarning.outline = ui::kOutline;
    ctr.SaveWarning = &saveWarning.object();
    ctr.SaveWarning->set_active(false);
    ui::MakeButton(w, &lobby, "OpenSetting", {570, 300}, {96, 96}, "button_settings", [&ctr] {
        ctr.SetHomeBtnActive(false);  // the lobby's page quits the game rather than going home
        ctr.SettingPage->set_active(true);
    });
    ui::MakeButton(
        w, &lobby, "OpenAdverPage", {0, -100}, {380, 120}, "button_green", [&ctr] { ctr.OpenAdverPage(); }, "게임 시작",
        "lobby_start");
    ui::MakeButton(
        w, &lobby, "OpenTutorial", {0, -240}, {300, 96}, "button_orange", [&ctr] { ctr.OpenTutorial(); }, "게임 방법",
        "lobby_tutorial");
    lobby.set_active(false);
}

void BuildAdverPage(World& w, SceneObject& mainUI, MainController& ctr, RewardedAdsManager& ads) {
    SceneObject& panel = ui::Dialog(w, &mainUI, "doubleMoneyAdPage", {720, 460}, "panel_dialog");
    ctr.doubleMoneyAdPage = panel.parent();
    FrontEndOnly(*ctr.doubleMoneyAdPage);
    ui::Ribbon(w, &panel, "AdPageTitle", {0, 215}, "시작 골드 두 배!", "adpage_title");
    ui::Text(w, &panel, "AdPageBody", {0, 85}, "광고를 보면 2000 골드로 시작해요.", 30, {640, 60}, "adpage_body");
    ui::Picture(w, &panel, "AdPageGold", {0, -5}, {84, 84}, "icon_gold");
    ui::MakeButton(
        w, &panel, "ShowRewarded:0", {-160, -130}, {280, 96}, "button_purple",
        [&ads] { ads.ShowRewarded(static_cast<int>(AdMode::StartMoneyAD)); }, "광고 보기", "adpage_watch");
    ui::MakeButton(
        w, &panel, "StartGame", {160, -130}, {280, 96}, "button_green", [&ctr] { ctr.StartGame(); }, "바로 시작",
        "adpage_start");
    ui::MakeButton(w, &panel, "CloseAdverPage", {330, 200}, {80, 80}, "button_close",
                   [&ctr] { ctr.doubleMoneyAdPage->set_active(false); });
    ctr.doubleMoneyAdPage->set_active(false);
}

void BuildTutorial(World& w, SceneObject& mainUI, MainController& ctr) {
    SceneObject& panel = ui::Dialog(w, &mainUI, "TutorialPanel", {1100, 660});
    ctr.TutorialPanel = panel.parent();
    FrontEndOnly(*ctr.TutorialPanel);
    ui::Ribbon(w, &panel, "TutorialTitle", {0, 320}, "게임 방법", "tutorial_title");
    int n = 0;
    for (const TutorialPage& p : kTutorialPages) {
        SceneObject& page = ui::Group(w, &panel, "TutorialPage" + std::to_string(++n), {0, 40}, {960, 500});
        ui::Picture(w, &page, "Picture", {0, 10}, {576, 360}, p.sprite);
        ui::Text(w, &page, "Caption", {0, -205}, p.text, 28, {940, 48}, p.key);
        page.set_active(false);
        ctr.TutorialPageList.push_back(&page);
    }
    ctr.TutorialPageText = &ui::Text(w, &panel, "TutorialPageText", {0, -270}, "1", 30, {120, 50});
    ctr.tutorialleft = &FieldButton(w, panel, "tutorialleft", {-450, 40}, "TutorialBeforePage", {104, 104},
                                    "button_arrow_left", [&ctr] { ctr.TutorialBeforePage(); });
    ctr.tutorialright = &FieldButton(w, panel, "tutorialright", {450, 40}, "TutorialNextPage", {104, 104},
                                     "button_arrow_right", [&ctr] { ctr.TutorialNextPage(); });
    ctr.TutorialStartBtn = &FieldButton(
        w, panel, "TutorialStartBtn", {375, -246}, "TutorialStart", {220, 70}, "button_green",
        [&ctr] { ctr.TutorialStart(); }, "시작하기", "tutorial_start");
    ctr.TutorialCloseBtn = &FieldButton(
        w, panel, "TutorialCloseBtn", {375, -246}, "CloseTutorial", {220, 70}, "button_orange",
        [&ctr] { ctr.CloseTutorial(); }, "닫기", "tutorial_close");
    // Closed from any page: the corner's cross, or Esc.
    ui::MakeButton(w, &panel, "CloseTutorialCorner", {510, 290}, {80, 80}, "button_close",
                   [&ctr] { ctr.CloseTutorial(); });
    auto& dots = panel.add_component<TutorialDots>();
    dots.ctr = &ctr;
    const int pages = static_cast<int>(ctr.TutorialPageList.size());
    for (int i = 0; i < pages; ++i) {
        const float x = 28.0f * (static_cast<float>(i) - 0.5f * static_cast<float>(pages - 1));
        engine::Image& dot = ui::Picture(w, &panel, "PageDot" + std::to_string(i + 1), {x, -232}, {14, 14}, "");
        dot.catches_pointer = false;
        dots.dots.push_back(&dot);
    }
    ctr.TutorialPanel->set_active(false);
}

// Shows the switch pictures that match the switches.
void ShowSwitches(MainController& ctr) {
    ctr.BGMOn->set_active(ctr.isBGMOn);
    ctr.BGMOff->set_active(!ctr.isBGMOn);
    ctr.EffectOn->set_active(ctr.isEffectOn);
    ctr.EffectOff->set_active(!ctr.isEffectOn);
}

void BuildSettingPage(World& w, SceneObject& mainUI, MainController& ctr) {
    SceneObject& panel = ui::Dialog(w, &mainUI, "SettingPage", {640, 480}, "panel_dialog");
    ctr.SettingPage = panel.parent();
    ui::Ribbon(w, &panel, "SettingTitle", {0, 225}, "설정", "setting_title");
    ui::Text(w, &panel, "MusicCaption", {-110, 120}, "배경음악", 32, {260, 56}, "setting_music");
    ui::Text(w, &panel, "EffectCaption", {-110, 25}, "효과음", 32, {260, 56}, "setting_effect");
    auto setBGM = [&ctr](bool on) {
        return [&ctr, on] {
            ctr.SetBGM(on);
            ShowSwitches(ctr);
        };
    };
    auto setEffect = [&ctr](bool on) {
        return [&ctr, on] {
            ctr.SetEffect(on);
            ShowSwitches(ctr);
        };
    };
    ctr.BGMOn = &FieldButton(w, panel, "BGMOn", {140, 120}, "SetBGM:0", {100, 100}, "button_music_on", setBGM(false));
    ctr.BGMOff = &FieldButton(w, panel, "BGMOff", {140, 120}, "SetBGM:1", {100, 100}, "button_music_off", setBGM(true));
    ctr.EffectOn =
        &FieldButton(w, panel, "EffectOn", {140, 25}, "SetEffect:0", {100, 100}, "button_effect_on", setEffect(false));
    ctr.EffectOff =
        &FieldButton(w, panel, "EffectOff", {140, 25}, "SetEffect:1", {100, 100}, "button_effect_off", setEffect(true));
    // The language: each button names its language in that language, the chosen one is green.
    ui::Text(w, &panel, "LanguageCaption", {-110, -70}, "언어", 32, {260, 56}, "setting_language");
    auto language = [&](const char* field, float x, const char* lan, const char* caption) {
        SceneObject& holder = FieldButton(
            w, panel, field, {x, -70}, (std::string("ChangeLanguage:") + lan).c_str(), {132, 72}, "button_grey",
            [&ctr, lan] { ctr.ChangeLanguage(lan); }, caption);
        return holder.get_component_in_children<engine::Button>();
    };
    ctr.KoreanBtn = language("LanguageKorean", 72, "KOREAN", "한국어");
    ctr.EnglishBtn = language("LanguageEnglish", 212, "ENGLISH", "English");
    // Home from a stage: the page goes first, then the lobby loads (time scale back to 1).
    ctr.SettingHomeBtn = &FieldButton(
        w, panel, "SettingHomeBtn", {0, -170}, "GoLobby", {300, 96}, "button_orange",
        [&ctr] {
            ctr.SettingPage->set_active(false);
            ctr.GoLobby();
        },
        "로비로", "setting_home");
    ctr.SettingExitBtn = &FieldButton(
        w, panel, "SettingExitBtn", {0, -170}, "ExitGame", {300, 96}, "button_red", [&ctr] { ctr.ExitGame(); },
        "게임 종료", "setting_exit");
    // Closing the page resumes the game that opening it in a stage paused.
    ui::MakeButton(w, &panel, "CloseSetting", {290, 200}, {80, 80}, "button_close", [&ctr] {
        ctr.SettingPage->set_active(false);
        ctr.SetTimescale(1);
    });
    ctr.SettingPage->set_active(false);
}

void BuildFirstToonPanel(World& w, SceneObject& mainUI, MainController& ctr) {
    SceneObject& panel = ui::Dialog(w, &mainUI, "FirstToonPanel", {960, 600});
    ctr.FirstToonPanel = panel.parent();
    FrontEndOnly(*ctr.FirstToonPanel);
    // No language is chosen yet: the panel speaks both.
    ui::Text(w, &panel, "FirstToonTitle", {0, 222}, "언어를 선택하세요", 36, {640, 52});
    ui::Text(w, &panel, "FirstToonTitleEnglish", {0, 182}, "Choose your language", 26, {640, 40});
    ui::Picture(w, &panel, "FirstToonPicture", {0, 25}, {400, 250}, "first_toon");
    ui::MakeButton(
        w, &panel, "ChangeLanguage:KOREAN", {-170, -190}, {290, 92}, "button_green",
        [&ctr] { ctr.ChangeLanguage("KOREAN"); }, "한국어");
    ui::MakeButton(
        w, &panel, "ChangeLanguage:ENGLISH", {170, -190}, {290, 92}, "button_blue",
        [&ctr] { ctr.ChangeLanguage("ENGLISH"); }, "English");
    ctr.FirstToonPanel->set_active(false);
}

void BuildLogo(World& w, SceneObject& mainUI, MainController& ctr) {
    engine::Image& back = ui::Picture(w, &mainUI, "logo", ui::kCentre, ui::kScreen, "title_background");
    ui::Picture(w, &back.object(), "LogoImage", {0, 40}, {800, 300}, "logo");
    ctr.logo = &back.object();
    ShownOnlyIn(*ctr.logo, {"Boot"});  // the start-up's logo, before the lobby
    ctr.logo->set_active(false);
}

}  // namespace

void BuildBootScene(World& world) {
    SceneObject& mainUI = ui::Node(world, nullptr, "MainUI", {0, 0});
    mainUI.add_component<engine::Canvas>(10);
    mainUI.add_component<LocalizationManager>();
    EffectMusicMgr& music = BuildSound(world, mainUI);
    auto& ads = mainUI.add_component<RewardedAdsManager>();
    // Components are created in the order they were added: the controller's start-up sequence
    // then finds the localization manager and the sound sources created before it.
    auto& ctr = mainUI.add_component<MainController>();
    ctr.musicMgr = &music;
    music.mainCtr = &ctr;
    BuildLobby(world, mainUI, ctr);
    BuildAdverPage(world, mainUI, ctr, ads);
    BuildTutorial(world, mainUI, ctr);
    BuildSettingPage(world, mainUI, ctr);
    BuildFirstToonPanel(world, mainUI, ctr);
    BuildLogo(world, mainUI, ctr);
    mainUI.add_component<LobbyKeys>().ctr = &ctr;
}

}  // namespace scenes
