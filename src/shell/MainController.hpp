#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/GameFramework.hpp"
#include "common/MapInformation.hpp"

namespace engine {
class Button;
class Label;
class SceneObject;
}  // namespace engine

class EffectMusicMgr;

// The front end of the game, alive for the whole run on the object "MainUI": the start-up
// sequence, the lobby, saved progress and settings, the stage table, the language choice, the
// tutorial and the way into and out of a stage. Its widgets persist across scenes.
class MainController : public GameFramework {
public:
    engine::SceneObject* LobbyUI = nullptr;
    std::map<int, MapInformation> MapCSVInfos;
    int UserClearStage = 0;
    bool isdoubleMoneyCouponUsed = false;
    EffectMusicMgr* musicMgr = nullptr;
    int Cash = 0;
    bool isBGMOn = false;
    bool isEffectOn = false;
    bool isLobbyUIReady = false;
    engine::SceneObject* logo = nullptr;
    engine::Label* LobbyStageText = nullptr;
    engine::SceneObject* FirstToonPanel = nullptr;
    engine::SceneObject* doubleMoneyAdPage = nullptr;
    engine::SceneObject* SettingHomeBtn = nullptr;
    engine::SceneObject* SettingExitBtn = nullptr;
    engine::SceneObject* BGMOn = nullptr;
    engine::SceneObject* BGMOff = nullptr;
    engine::SceneObject* EffectOn = nullptr;
    engine::SceneObject* EffectOff = nullptr;
    engine::SceneObject* SettingPage = nullptr;
    // The settings page's language choice: the chosen language's button is green, the other grey.
    engine::Button* KoreanBtn = nullptr;
    engine::Button* EnglishBtn = nullptr;
    engine::Label* CashText = nullptr;
    engine::SceneObject* SaveWarning = nullptr;  // "progress cannot be saved right now"

    // The tutorial.
    engine::Label* TutorialPageText = nullptr;
    engine::SceneObject* TutorialPanel = nullptr;
    engine::SceneObject* tutorialleft = nullptr;
    engine::SceneObject* tutorialright = nullptr;
    std::vector<engine::SceneObject*> TutorialPageList;
    int crrTutorialPage = 0;
    engine::SceneObject* TutorialStartBtn = nullptr;
    engine::SceneObject* TutorialCloseBtn = nullptr;

    ~MainController() override;
    // The start-up sequence. A faulty stage table stops it with an engine::AssetError.
    void on_create() override;

    // Start-up and lobby flow.
    engine::Routine ShowLogo();
    engine::Routine WaitForLocalization();
    void UpdateUserUI();
    void StartGame();
    void OpenAdverPage();
    void GoLobby();
    engine::Routine waitLoading();
    void SetHomeBtnActive(bool isOn);
    void ExitGame();
    void SetTimescale(int i);
    void SetDoubleMoneyCoupon(bool isused) { isdoubleMoneyCouponUsed = isused; }
    bool GetDoubleMoenyCoupon() const { return isdoubleMoneyCouponUsed; }
    int GetCash() const { return Cash; }

    // Saved progress and settings.
    void LoadUserData();
    void SetBGM(bool t);
    void SetEffect(bool t);
    void GainCash(int _cash);
    void ClearCrrStage();

    // The stage table.
    void ParsingCSV();
    std::optional<MapInformation> GetMapData() const;

    // The language: chosen on the first run and switched on the settings page. Saved, and every
    // label already on screen (the lobby, the open panels, a stage's HUD) takes it at once.
    void ChangeLanguage(const std::string& lan);
    // Told after every switch, for the texts a stage composes itself (its alarm message); the stage
    // sets it while it runs.
    std::function<void()> LanguageChanged;

    // The tutorial.
    void OpenTutorial();
    void TutorialNextPage();
    void TutorialBeforePage();
    void CloseTutorial();
    void TutorialStart();

private:
    int ReadStoredStage(int stored) const;
    void ShowPage(int index, bool on);
    void ShowLanguageChoice();
    void RegisterConsole();
};
