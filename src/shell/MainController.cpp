/*
 * Runs start-up, lobby, tutorial, settings and progress from one long-lived object. on_create
 * launches the logo routine, then reads the stage table and after it the saved values, because the
 * stored stage is checked against the table. The logo routine holds the lobby back until the
 * language is settled; StartGame and GoLobby then move between the lobby and a stage. Cash,
 * UserClearStage and the sound flags are working copies of the settings store, so a change in play
 * has to reach both.
 */
#include "shell/MainController.hpp"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

#include "engine/asset_error.hpp"
#include "engine/console_args.hpp"
#include "engine/resources.hpp"
#include "engine/scene_object.hpp"
#include "engine/settings_store.hpp"
#include "engine/widgets.hpp"
#include "engine/world.hpp"
#include "services/EffectMusicMgr.hpp"
#include "shell/CSVReader.hpp"
#include "shell/LoadingManager.hpp"
#include "shell/LocalizationManager.hpp"
#include "shell/LocalizedText.hpp"

namespace {

constexpr const char* kStageTable = "CSV/MapCsv";
constexpr int kFirstStage = 101;
constexpr int kChapterCleared = 201;  // stored once the last stage of the chapter is cleared
constexpr int kLastStage = 110;

// --- reading the stage table -----------------------------------------------------------------

struct TableCell {
    // Held by reference, so the parsed rows must outlive the cell; ParsingCSV keeps them in a
    // local vector for its whole loop.
    const CSVReader::Row& row;
    int line;

    const CSVReader::Value& Get(const char* column) const {
        auto it = row.find(column);
        if (it == row.end())
            throw engine::AssetError(std::string(kStageTable) + " line " + std::to_string(line) +
                                     ": no value in column \"" + column + "\"");
        return it->second;
    }
    [[noreturn]] void Fail(const char* column, const std::string& expected) const {
        throw engine::AssetError(std::string(kStageTable) + " line " + std::to_string(line) + ", column \"" + column +
                                 "\": expected " + expected);
    }

    // An integer, or a decimal rounded to the nearest whole number (a half to the even one).
    int WholeNumber(const char* column) const {
        const CSVReader::Value& v = Get(column);
        if (auto* i = std::get_if<int>(&v)) return *i;
        if (auto* f = std::get_if<float>(&v)) {
            // With the default rounding mode 2.5 gives 2 and 3.5 gives 4.
            double r = std::nearbyint(static_cast<double>(*f));
            // The range test comes before the cast because converting an out-of-range double to
            // int is undefined. NaN fails both comparisons and ends in Fail.
            if (r >= INT_MIN && r <= INT_MAX) return static_cast<int>(r);
        }
        Fail(column, "a whole number");
    }
    // A number (non-zero is true) or the text true or false in any letter case.
    bool TruthValue(const char* column) const {
        const CSVReader::Value& v = Get(column);
        if (auto* i = std::get_if<int>(&v)) return *i != 0;
        if (auto* f = std::get_if<float>(&v)) return *f != 0;
        std::string t = std::get<std::string>(v);
        // tolower is undefined for negative values other than EOF, which a plain char may hold for
        // non-ASCII bytes, hence the step through unsigned char.
        for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (t == "true") return true;
        if (t == "false") return false;
        Fail(column, "true, false or a number");
    }
};

}  // namespace

MainController::~MainController() {
    // The console commands capture this object, so they have to go before it does.
    if (object_is_attached()) world().console().remove_owned_by(this);
}

void MainController::on_create() {
    engine::World& w = world();
    w.keep_alive(object());
    w.device().request_resolution(1280, 720);
    launch(ShowLogo());
    if (musicMgr) musicMgr->Initialize();
    else w.log().error("MainController: no sound manager (musicMgr) is set; the game stays silent");
    // Must run before LoadUserData: ReadStoredStage looks the saved stage up in MapCSVInfos and
    // accepts any value while that map is empty.
    ParsingCSV();
    LoadUserData();
    w.device().set_never_sleep(true);
    RegisterConsole();
}

// --- start-up and lobby flow -----------------------------------------------------------------

engine::Routine MainController::ShowLogo() {
    engine::show(logo, true);
    co_await engine::wait_seconds(3);
    engine::show(logo, false);
    // By now on_create has loaded cash and stage, so the texts show the saved values.
    UpdateUserUI();
    world().scenes().load("Title");
    while (!isLobbyUIReady) co_await engine::next_frame();
    // Reached once isLobbyUIReady is set: by LoadUserData for a saved language other than English,
    // by WaitForLocalization for English, or by ChangeLanguage when a new player picks Korean.
    engine::show(LobbyUI, true);
}

engine::Routine MainController::WaitForLocalization() {
    auto* manager = object().get_component<LocalizationManager>();
    if (!manager) world().log().error("MainController: no LocalizationManager on " + object().name());
    while (manager && !manager->GetIsReady()) co_await engine::next_frame();
    // Without a manager the wait above is skipped, so the lobby still opens, with the labels in
    // the scene's own text.
    isLobbyUIReady = true;
    engine::show(FirstToonPanel, false);
}

void MainController::UpdateUserUI() {
    if (CashText) CashText->text = std::to_string(Cash);
    // Stage numbers carry the chapter in the hundreds: 101 shows as 1 and 110 as 10.
    if (LobbyStageText) LobbyStageText->text = std::to_string(UserClearStage % 100);
    // A store that lost its language (a damaged or hand-edited file) would leave the lobby waiting for a
    // choice nobody can make: the first-run panel offers it again.
    const engine::SettingsStore& store = world().settings();
    engine::show(FirstToonPanel, !store.has("IS_FIRST") || !store.has("Language"));
    engine::show(SaveWarning, !store.save_problem().empty());
}

void MainController::StartGame() {
    engine::show(doubleMoneyAdPage, false);
    // A new player is sent to the tutorial instead. TutorialStart stores IS_FIRST, so the next
    // call gets past this test and loads the stage.
    if (!world().settings().has("IS_FIRST")) {
        OpenTutorial();
        return;
    }
    engine::show(LobbyUI, false);
    LoadingManager::LoadScene(world(), "InGame");
    // Stays on until the stage's InGameMgr::Initialize turns it off.
    if (musicMgr) musicMgr->PlayLoadingMusic(true);
}

void MainController::OpenAdverPage() { engine::show(doubleMoneyAdPage, true); }

void MainController::GoLobby() {
    // Result panels and the settings page of a stage leave the time scale at 0, which has to be
    // undone before the lobby runs.
    world().set_time_scale(1);
    LoadingManager::LoadScene(world(), "Title");
    if (musicMgr) {
        musicMgr->PlayLoadingMusic(true);
        musicMgr->SetBackgroundMusicScale(0.1f);
    }
    launch(waitLoading());
}

engine::Routine MainController::waitLoading() {
    // Looks once a frame for the Title scene to become active. Only then are the lobby and its
    // refreshed texts shown and the loading music turned off.
    for (;;) {
        if (world().scenes().active_name() == "Title") {
            engine::show(SettingPage, false);
            UpdateUserUI();
            engine::show(LobbyUI, true);
            if (musicMgr) musicMgr->PlayLoadingMusic(false);
            co_await engine::next_frame();
            co_return;
        }
        co_await engine::next_frame();
    }
}

void MainController::SetHomeBtnActive(bool isOn) {
    // Home and exit share one condition, so exactly one of the two is offered: home inside a
    // stage, exit otherwise.
    engine::show(SettingHomeBtn, isOn);
    engine::show(SettingExitBtn, !isOn);
    engine::show(BGMOn, isBGMOn);
    engine::show(BGMOff, !isBGMOn);
    engine::show(EffectOn, isEffectOn);
    engine::show(EffectOff, !isEffectOn);
    ShowLanguageChoice();
}

void MainController::ExitGame() { world().device().quit(); }

void MainController::SetTimescale(int i) { world().set_time_scale(i); }

// --- saved progress and settings -------------------------------------------------------------

void MainController::LoadUserData() {
    engine::SettingsStore& store = world().settings();
    // The lobby waits for the language, which a new player has yet to choose.
    if (store.has("IS_FIRST") && store.has("Language")) {
        // Only English needs the table. For another stored language the scene's own text serves
        // and the lobby is ready at once.
        if (store.get_text("Language") == "ENGLISH") {
            if (auto* manager = object().get_component<LocalizationManager>())
                manager->LoadLocalizedText("localizedText_en");
            launch(WaitForLocalization());
        } else {
            isLobbyUIReady = true;
        }
    }
    // The first run's values land together.
    engine::SettingsStore::Batch together(store);
    if (store.has("CASH")) {
        if (!store.holds_int("CASH"))
            world().log().error("settings: \"CASH\" holds the text \"" + store.get_text("CASH") +
                                "\", not a whole number; the cash reads as 0");
        Cash = store.get_int("CASH");
    } else {
        store.set_int("CASH", 0);
        Cash = 0;
    }
    if (!store.has("isBGMOn")) store.set_int("isBGMOn", 1);
    isBGMOn = store.get_int("isBGMOn", 1) != 0;
    if (!store.has("isEffectOn")) store.set_int("isEffectOn", 1);
    isEffectOn = store.get_int("isEffectOn", 1) != 0;
    // Passes the loaded flag on to the sound manager. The setter stores it again, which leaves its
    // value as it was.
    SetBGM(isBGMOn);
    SetEffect(isEffectOn);
    if (store.has("STAGE")) {
        UserClearStage = ReadStoredStage(store.get_int("STAGE"));
    } else {
        store.set_int("STAGE", kFirstStage);
        UserClearStage = kFirstStage;
    }
}

// A stored stage outside the table would leave nothing to play: the nearest stage below it is
// played instead (the first one for a value below the table), and the store is left as it is, so
// that progress only ever moves forward.
int MainController::ReadStoredStage(int stored) const {
    // The cleared marker 201 is no playable stage, so the last stage stands in for it and can be
    // played again.
    if (stored == kChapterCleared) return kLastStage;
    if (MapCSVInfos.empty() || MapCSVInfos.count(stored)) return stored;
    // upper_bound finds the first stage above the stored number and the one before it is played.
    // With stages 101 to 110 in the table, 150 leads to 110, while 50 has nothing below it and
    // leads to 101.
    auto above = MapCSVInfos.upper_bound(stored);
    int played = above == MapCSVInfos.begin() ? MapCSVInfos.begin()->first : std::prev(above)->first;
    world().log().error("settings: \"STAGE\" holds " + std::to_string(stored) +
                        ", which is no stage of the table; playing stage " + std::to_string(played));
    return played;
}

void MainController::SetBGM(bool t) {
    isBGMOn = t;
    world().settings().set_int("isBGMOn", t ? 1 : 0);
    if (musicMgr) musicMgr->SetBackground(t);
}

void MainController::SetEffect(bool t) {
    isEffectOn = t;
    world().settings().set_int("isEffectOn", t ? 1 : 0);
    if (musicMgr) musicMgr->SetEffect(t);
}

namespace {
// Cash has no bound, but it must never wrap around.
int SaturatingAdd(int a, int b) {
    // The sum is formed in 64 bits because overflow of an int addition is undefined; clamping then
    // brings it back into range.
    long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}
}  // namespace

void MainController::GainCash(int _cash) {
    // Negative amounts are spending, as when InGameMgr::ReviveWithMoney passes -REVIVE_PAY.
    // Callers check beforehand that the cash suffices; this method does not.
    Cash = SaturatingAdd(Cash, _cash);
    // Added to what the file holds when it lands, so that another copy's earnings stay.
    world().settings().add_int("CASH", _cash);
    world().events().emit("cash", {{"value", Cash}});
}

void MainController::ClearCrrStage() {
    engine::SettingsStore& store = world().settings();
    int s = store.get_int("STAGE");
    // Once the chapter is cleared the store holds 201 while UserClearStage is 110, so clearing
    // stage 110 again stops here.
    if (UserClearStage < s) return;  // only clearing the furthest stage reached advances
    // After 101 comes 102 if the table has it. After 110, with no row 111, the other branch gives
    // 110 - 10 + 101 = 201, the cleared marker.
    int next =
        MapCSVInfos.count(UserClearStage + 1) ? UserClearStage + 1 : UserClearStage - (UserClearStage % 100) + 101;
    UserClearStage = next;
    // Never below what another copy of the game reached meanwhile.
    store.raise_int("STAGE", UserClearStage);
    // Undone in memory after the store has taken 201, because GetMapData needs a stage number that
    // can have a row.
    if (UserClearStage == kChapterCleared) UserClearStage = kLastStage;
}

// --- the stage table -------------------------------------------------------------------------

void MainController::ParsingCSV() {
    // Runs parallel to the rows: lines[i] is the line of the table that rows[i] came from, used in
    // the error messages.
    std::vector<int> lines;
    std::vector<CSVReader::Row> rows = CSVReader::Parse(world().resources().load_text(kStageTable), &lines);
    std::map<int, int> lineOfStage;
    for (size_t i = 0; i < rows.size(); ++i) {
        TableCell cell{rows[i], lines[i]};
        int wolves = cell.WholeNumber("WolfCount");
        int birds = cell.WholeNumber("BirdCount");
        bool dash = cell.TruthValue("Dash");
        bool wave = cell.TruthValue("UltraWave");
        MapInformation info(wolves, birds, dash, wave);
        int stage = cell.WholeNumber("STAGE");
        // A repeated stage stops the start-up instead of silently replacing the earlier row; the
        // message names both lines.
        if (auto [it, added] = lineOfStage.emplace(stage, cell.line); !added)
            throw engine::AssetError(std::string(kStageTable) + " line " + std::to_string(cell.line) +
                                     ", column \"STAGE\": stage " + std::to_string(stage) +
                                     " occurs twice (first on line " + std::to_string(it->second) + ")");
        MapCSVInfos[stage] = info;
    }
    // New players start on stage 101, so a table without it is refused here rather than when play
    // begins.
    if (!MapCSVInfos.count(kFirstStage))
        throw engine::AssetError(std::string(kStageTable) + ": no row for the first stage " +
                                 std::to_string(kFirstStage) + " (column \"STAGE\")");
}

std::optional<MapInformation> MainController::GetMapData() const {
    // No row gives an empty optional, which InGameMgr answers with an error line and a stage
    // without wolves.
    auto it = MapCSVInfos.find(UserClearStage);
    if (it == MapCSVInfos.end()) return std::nullopt;
    return it->second;
}

// --- the language ----------------------------------------------------------------------------

void MainController::ChangeLanguage(const std::string& lan) {
    // Checked before the store is touched, so an unknown name leaves the saved language as it was.
    if (lan != "ENGLISH" && lan != "KOREAN") {
        world().log().error("MainController: no language \"" + lan + "\" (ENGLISH or KOREAN)");
        return;
    }
    // Saved before ApplyAll, because each label reads the language back from the settings.
    world().settings().set_text("Language", lan);
    if (lan == "ENGLISH") {
        // The table is read once; a switch back and forth keeps it.
        auto* manager = object().get_component<LocalizationManager>();
        // Must also come before ApplyAll: labels keep the scene's text as long as no table is
        // loaded.
        if (manager && !manager->localizedText) manager->LoadLocalizedText("localizedText_en");
        launch(WaitForLocalization());
    } else {
        isLobbyUIReady = true;
        engine::show(FirstToonPanel, false);
    }
    LocalizedText::ApplyAll(world());
    ShowLanguageChoice();
    // Told last, when setting, table and labels already agree on the new language.
    if (LanguageChanged) LanguageChanged();
}

void MainController::ShowLanguageChoice() {
    const bool english = world().settings().get_text("Language") == "ENGLISH";
    if (KoreanBtn) KoreanBtn->sprite = english ? "button_grey" : "button_green";
    if (EnglishBtn) EnglishBtn->sprite = english ? "button_green" : "button_grey";
}

// --- the tutorial ----------------------------------------------------------------------------

void MainController::ShowPage(int index, bool on) {
    // An index outside the list is ignored, so an empty page list does no harm.
    if (index >= 0 && index < static_cast<int>(TutorialPageList.size())) engine::show(TutorialPageList[index], on);
}

void MainController::OpenTutorial() {
    engine::show(TutorialPanel, true);
    // Pages count from 0 here while the label shows one more, so the first page reads 1.
    crrTutorialPage = 0;
    for (size_t i = 0; i < TutorialPageList.size(); ++i) engine::show(TutorialPageList[i], i == 0);
    engine::show(tutorialleft, false);
    engine::show(tutorialright, true);
    if (TutorialPageText) TutorialPageText->text = std::to_string(crrTutorialPage + 1);
    // Both ways out stay hidden until TutorialNextPage reaches the last page.
    engine::show(TutorialCloseBtn, false);
    engine::show(TutorialStartBtn, false);
}

void MainController::TutorialNextPage() {
    int last = static_cast<int>(TutorialPageList.size()) - 1;
    // With an empty list last is -1, so this test stops that case too.
    if (crrTutorialPage >= last) return;  // the forward arrow is hidden on the last page
    ShowPage(crrTutorialPage, false);
    ++crrTutorialPage;
    ShowPage(crrTutorialPage, true);
    engine::show(tutorialleft, true);
    if (TutorialPageText) TutorialPageText->text = std::to_string(crrTutorialPage + 1);
    if (crrTutorialPage == last) {
        // A player who has finished the tutorial before gets the close button. The first time it
        // is the start button, which leads on through TutorialStart.
        bool finishedOnce = world().settings().has("IS_FIRST");
        engine::show(TutorialCloseBtn, finishedOnce);
        engine::show(TutorialStartBtn, !finishedOnce);
        engine::show(tutorialright, false);
    }
}

void MainController::TutorialBeforePage() {
    if (crrTutorialPage == 0) return;
    engine::show(tutorialright, true);
    ShowPage(crrTutorialPage, false);
    --crrTutorialPage;
    if (crrTutorialPage == 0) engine::show(tutorialleft, false);
    ShowPage(crrTutorialPage, true);
    if (TutorialPageText) TutorialPageText->text = std::to_string(crrTutorialPage + 1);
    // A step back always leaves the last page, the one place where these two buttons belong.
    engine::show(TutorialStartBtn, false);
    engine::show(TutorialCloseBtn, false);
}

void MainController::CloseTutorial() {
    ShowPage(crrTutorialPage, false);
    // Reset as well as hidden, so the stored index does not point at the page just closed.
    crrTutorialPage = 0;
    engine::show(TutorialPanel, false);
}

void MainController::TutorialStart() {
    // Stored before the page opens, so that a following StartGame goes to the stage and not back
    // to the tutorial.
    world().settings().set_int("IS_FIRST", 1);
    CloseTutorial();
    OpenAdverPage();
}

// --- developer console -----------------------------------------------------------------------

void MainController::RegisterConsole() {
    engine::Console& console = world().console();
    console.add(
        "cash",
        [this](const std::vector<std::string>& args) -> std::string {
            std::optional<int> n = args.size() == 1 ? engine::console_args::whole(args[0]) : std::nullopt;
            if (!n) return "usage: cash N (a whole number, may be negative)";
            GainCash(*n);
            // GainCash updates the count and the store but not this label.
            if (CashText) CashText->text = std::to_string(Cash);
            return {};
        },
        this);
    console.add(
        "stage",
        [this](const std::vector<std::string>& args) -> std::string {
            std::optional<int> n = args.size() == 1 ? engine::console_args::whole(args[0]) : std::nullopt;
            // 201 is let through although it is no row of the table, since the store uses it as
            // the cleared marker.
            if (!n || (*n != kChapterCleared && !MapCSVInfos.count(*n)))
                return "usage: stage N (a stage of the table, or 201 once the chapter is cleared)";
            // A plain set, unlike the raise in ClearCrrStage, so a developer can also move
            // progress back.
            world().settings().set_int("STAGE", *n);
            UserClearStage = *n == kChapterCleared ? kLastStage : *n;
            if (LobbyStageText) LobbyStageText->text = std::to_string(UserClearStage % 100);
            return {};
        },
        this);
}
