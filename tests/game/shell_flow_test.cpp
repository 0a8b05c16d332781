// The front end as the player meets it: start-up, language, lobby, tutorial, saved progress,
// settings page, loading screen and the console.
#include <gtest/gtest.h>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "game/game_rig.hpp"
#include "shell/LoadingManager.hpp"

namespace {

using shell_test::ShellWorld;

// A stand-in for the stage scene, so that the way into a stage and back can be walked.
void RegisterStage(ShellWorld& w) {
    // The builder makes a single root object, enough for a scene change to succeed. Call this
    // before anything loads InGame, since the scene is looked up by that name.
    w.world.scenes().register_builder("InGame", [](engine::World& world) { world.create_object("StageRoot"); });
}

TEST(StartUp, FirstRunWritesDefaultsAndWaitsForTheLanguage) {
    // Each language gets its own world with untouched settings, because choosing one ends the
    // first run.
    for (const std::string language : {"KOREAN", "ENGLISH"}) {
        ShellWorld w;
        w.boot();
        auto& s = w.store();
        // The fallback of -1 tells a stored 0 from a key that was never written. With a fallback
        // of 0 a missing CASH would pass.
        EXPECT_EQ(s.get_int("CASH", -1), 0);
        EXPECT_EQ(s.get_int("isBGMOn", -1), 1);
        EXPECT_EQ(s.get_int("isEffectOn", -1), 1);
        EXPECT_EQ(s.get_int("STAGE", -1), 101);
        EXPECT_FALSE(s.has("IS_FIRST"));
        EXPECT_FALSE(s.has("Language"));
        EXPECT_TRUE(w.world.device().never_sleep);

        EXPECT_TRUE(w.shown("logo"));
        // 2.9 and then 0.2 seconds put the checks on both sides of the 3 seconds that the logo
        // lasts.
        w.run(2.9);
        EXPECT_TRUE(w.shown("logo"));
        EXPECT_FALSE(w.shown("FirstToonPanel"));
        w.run(0.2);
        EXPECT_FALSE(w.shown("logo"));
        EXPECT_EQ(w.world.scenes().active_name(), "Title");
        w.run(1);  // no language: the lobby waits
        EXPECT_TRUE(w.shown("FirstToonPanel"));
        EXPECT_FALSE(w.shown("LobbyUI"));

        // The part of the button's name after the colon is the value it passes on, and the same
        // text must end up in the store.
        w.tap("ChangeLanguage:" + language);
        EXPECT_EQ(s.get_text("Language"), language);
        EXPECT_FALSE(w.shown("FirstToonPanel"));
        w.run(0.1);
        ASSERT_TRUE(w.shown("LobbyUI")) << language;
        EXPECT_EQ(w.text("MainUI/LobbyUI/OpenAdverPage/Text"), language == "ENGLISH" ? "Play" : "게임 시작");
        EXPECT_EQ(w.text("LobbyStageText"), "1");
        EXPECT_EQ(w.text("CashText"), "0");
    }
}

TEST(StartUp, OtherLanguageValuesDoNothing) {
    ShellWorld w;
    w.boot();
    w.run(3.1);
    // No button offers the lower-case spelling, so the method is called directly. The comparison
    // is exact: nothing is stored, and the lobby stays closed however long the game runs on.
    w.ctr().ChangeLanguage("english");
    w.run(0.5);
    EXPECT_FALSE(w.store().has("Language"));
    EXPECT_FALSE(w.ctr().isLobbyUIReady);
    EXPECT_TRUE(w.shown("FirstToonPanel"));
}

TEST(StartUp, SavedLanguageDecidesWhenTheLobbyShows) {
    struct Case {
        const char* name;
        bool finishedTutorial;
        std::string language;
        bool lobbyAfterLogo;
        std::string startCaption;
    } cases[] = {
        {"English with the tutorial done", true, "ENGLISH", true, "Play"},
        {"Korean with the tutorial done", true, "KOREAN", true, "게임 시작"},
        {"English but the tutorial never finished", false, "ENGLISH", false, ""},
    };
    for (const auto& c : cases) {
        ShellWorld w;
        // The unfinished case leaves the key out altogether, as a real first run does.
        if (c.finishedTutorial) w.store().set_int("IS_FIRST", 1);
        w.store().set_text("Language", c.language);
        w.boot();
        // The log line needs both the finished tutorial and ENGLISH. Korean with the tutorial done
        // goes without it and still reaches the lobby.
        EXPECT_EQ(w.logged("Data loaded."), c.finishedTutorial && c.language == "ENGLISH") << c.name;
        w.run(2.9);
        EXPECT_FALSE(w.shown("LobbyUI")) << c.name << ": the logo lasts 3 seconds";
        w.run(0.3);
        EXPECT_EQ(w.shown("LobbyUI"), c.lobbyAfterLogo) << c.name;
        // The language panel depends on the tutorial and not on the saved language: in the third
        // case ENGLISH is stored, yet the panel is shown and the lobby is not.
        EXPECT_EQ(w.shown("FirstToonPanel"), !c.finishedTutorial) << c.name;
        if (c.lobbyAfterLogo) { EXPECT_EQ(w.text("MainUI/LobbyUI/OpenAdverPage/Text"), c.startCaption) << c.name; }
    }
}

TEST(Lobby, StartBeforeTheTutorialOpensTheTutorial) {
    ShellWorld w;
    RegisterStage(w);
    w.boot();
    w.run(3.1);
    w.tap("ChangeLanguage:KOREAN");
    w.run(0.1);
    w.tap("OpenAdverPage");
    EXPECT_TRUE(w.shown("doubleMoneyAdPage"));
    // IS_FIRST is still missing here, so the start button leads to the tutorial and not to the
    // stage.
    w.tap("StartGame");
    EXPECT_FALSE(w.shown("doubleMoneyAdPage"));
    EXPECT_TRUE(w.shown("TutorialPanel"));
    EXPECT_TRUE(w.shown("LobbyUI"));
    // Two seconds give a wrongly started scene change time to show itself before the scene is
    // checked.
    w.run(2);
    EXPECT_EQ(w.world.scenes().active_name(), "Title");
}

// Leafs through the five pages as a player does.
TEST(Tutorial, ArrowsAndButtonsFollowThePage) {
    ShellWorld w;
    w.boot();
    w.run(3.1);
    w.tap("ChangeLanguage:KOREAN");
    w.run(0.1);
    auto& c = w.ctr();
    const int pages = static_cast<int>(c.TutorialPageList.size());
    // The walk back below steps from the last page to pages - 2 and then to pages - 3, so it needs
    // enough pages to stay above page 0.
    ASSERT_GE(pages, 4);
    // Checks the whole page state at once: the index counts from 0 while the text counts from 1,
    // exactly one page is active, and the arrows disappear at the two ends.
    auto expectPage = [&](int page, const char* when) {
        EXPECT_EQ(c.crrTutorialPage, page) << when;
        EXPECT_EQ(w.text("TutorialPageText"), std::to_string(page + 1)) << when;
        for (int i = 0; i < pages; ++i) EXPECT_EQ(c.TutorialPageList[i]->active(), i == page) << when << " page " << i;
        EXPECT_EQ(w.shown("TutorialBeforePage"), page > 0) << when;
        EXPECT_EQ(w.shown("TutorialNextPage"), page < pages - 1) << when;
    };
    w.tap("OpenTutorial");
    expectPage(0, "opened");
    EXPECT_FALSE(w.shown("TutorialStart"));
    for (int p = 1; p < pages; ++p) w.tap("TutorialNextPage");
    expectPage(pages - 1, "last page, first reading");
    EXPECT_TRUE(w.shown("TutorialStart"));
    EXPECT_FALSE(w.shown("CloseTutorial"));
    w.tap("TutorialBeforePage");
    expectPage(pages - 2, "one back");
    EXPECT_FALSE(w.shown("TutorialStart"));
    // A direct call must move one page like the button. With five pages the index goes from 3 to 2
    // here, and the two taps of the loop bring it to 0.
    c.TutorialBeforePage();
    for (int p = pages - 3; p > 0; --p) w.tap("TutorialBeforePage");
    expectPage(0, "back at the start");
    c.TutorialBeforePage();  // page 0: nothing happens
    expectPage(0, "back on page 0");

    for (int p = 1; p < pages; ++p) w.tap("TutorialNextPage");
    w.tap("TutorialStart");
    // The tutorial counts as finished when its start button is pressed; reaching the last page is
    // not enough for the next step to open.
    EXPECT_EQ(w.store().get_int("IS_FIRST", 0), 1);
    EXPECT_FALSE(w.shown("TutorialPanel"));
    // The page index returns to 0 on leaving, so the next opening begins at the first page.
    EXPECT_EQ(c.crrTutorialPage, 0);
    EXPECT_TRUE(w.shown("doubleMoneyAdPage"));

    w.tap("CloseAdverPage");
    w.tap("OpenTutorial");
    expectPage(0, "opened again");
    // On this second reading IS_FIRST is set, and the last page offers closing in place of
    // starting. Closing must lead back to the lobby without the page that comes before a stage.
    for (int p = 1; p < pages; ++p) w.tap("TutorialNextPage");
    EXPECT_TRUE(w.shown("CloseTutorial"));
    EXPECT_FALSE(w.shown("TutorialStart"));
    w.tap("CloseTutorial");
    EXPECT_FALSE(w.shown("TutorialPanel"));
    EXPECT_FALSE(w.shown("doubleMoneyAdPage"));
    EXPECT_TRUE(w.shown("LobbyUI"));
}

TEST(Progress, ClearingAdvancesOnlyTheFurthestStage) {
    // The stored stage is the furthest progress, while playing is the stage on screen. They move
    // together only when they are equal before the clear. Clearing 110 the first time stores 201,
    // but the stage played stays 110, the last one in the table.
    struct Case {
        int stored;
        int playing;  // UserClearStage before the clear
        int storedAfter;
        int playingAfter;
    } cases[] = {
        {101, 101, 102, 102}, {105, 105, 106, 106},
        {110, 110, 201, 110}, {201, 110, 201, 110},  // 110 replayed: nothing changes
        {106, 105, 106, 105},                        // an earlier stage never moves progress back
    };
    for (const auto& c : cases) {
        ShellWorld w;
        w.store().set_int("STAGE", c.stored);
        w.boot();
        // Set after boot, because boot derives this value from the stored stage and would replace
        // it.
        w.ctr().UserClearStage = c.playing;
        w.ctr().ClearCrrStage();
        EXPECT_EQ(w.store().get_int("STAGE"), c.storedAfter) << "clearing " << c.playing;
        EXPECT_EQ(w.ctr().UserClearStage, c.playingAfter) << "clearing " << c.playing;
    }
}

TEST(Progress, StoredStageOutsideTheTableIsPlayedAsTheNearestStage) {
    // The value 201 is what clearing the last stage stores, so it plays as 110 without an error.
    // The 150 also plays as 110 but is logged, and 0 and -7 go up to 101. The lobby shows the
    // stage less 100, so 110 reads as 10.
    struct Case {
        int stored;
        int plays;
        const char* lobby;
        bool error;
    } cases[] = {
        {201, 110, "10", false}, {105, 105, "5", false}, {150, 110, "10", true},
        {0, 101, "1", true},     {-7, 101, "1", true},
    };
    for (const auto& c : cases) {
        ShellWorld w;
        shell_test::returning_player(w.store());
        w.store().set_int("STAGE", c.stored);
        w.boot();
        EXPECT_EQ(w.ctr().UserClearStage, c.plays) << c.stored;
        EXPECT_TRUE(w.ctr().GetMapData().has_value()) << c.stored;
        // The correction lives in UserClearStage alone; the stored number must survive it
        // unchanged.
        EXPECT_EQ(w.store().get_int("STAGE"), c.stored) << "the store is left as it was";
        EXPECT_EQ(w.logged("no stage of the table"), c.error) << c.stored;
        w.run(3.1);
        EXPECT_EQ(w.text("LobbyStageText"), c.lobby) << c.stored;
    }
}

TEST(Progress, SwitchesAndCashPersistAcrossRuns) {
    // Declared ahead of both worlds so that the folder with the settings file outlives them.
    test_support::TempAssets folder;
    std::string path = folder.root() + "/settings.db";
    {
        // The inner block destroys the first world before the second opens the same file, which is
        // what makes this a real restart.
        ShellWorld w(engine::SettingsStore::open(path, nullptr));
        shell_test::returning_player(w.store());
        w.store().set_int("isEffectOn", 5);  // any non-zero value is on, written back as 1
        w.boot();
        EXPECT_EQ(w.store().get_int("isEffectOn"), 1);
        w.run(3.1);
        w.tap("MainUI/LobbyUI/OpenSetting");
        ASSERT_TRUE(w.shown("SettingPage"));
        // Opened from the lobby, the page offers leaving the game; the way back to the lobby
        // belongs to the stage.
        EXPECT_TRUE(w.shown("ExitGame"));
        EXPECT_FALSE(w.shown("GoLobby"));
        // The button shown is the one that changes the present state: with the music on it is
        // SetBGM:0, and after the tap SetBGM:1 takes its place.
        w.tap("SetBGM:0");
        w.tap("SetEffect:0");
        EXPECT_TRUE(w.shown("SetBGM:1"));
        EXPECT_FALSE(w.shown("SetBGM:0"));
        EXPECT_TRUE(w.shown("SetEffect:1"));
        EXPECT_EQ(w.world.console().run("cash 1234"), "");
        EXPECT_EQ(w.text("CashText"), "1234");
        w.tap("CloseSetting");
        EXPECT_FALSE(w.shown("SettingPage"));
    }
    ShellWorld w(engine::SettingsStore::open(path, nullptr));
    // No helper prepares the store this time, so whatever boot finds was written by the first run.
    w.boot();
    EXPECT_FALSE(w.ctr().isBGMOn);
    EXPECT_FALSE(w.ctr().isEffectOn);
    EXPECT_EQ(w.ctr().Cash, 1234);
    w.run(3.1);
    EXPECT_TRUE(w.shown("LobbyUI"));
    w.tap("MainUI/LobbyUI/OpenSetting");
    EXPECT_TRUE(w.shown("SetBGM:1"));
    w.tap("SetBGM:1");
    EXPECT_EQ(w.store().get_int("isBGMOn"), 1);
    EXPECT_TRUE(w.shown("SetBGM:0"));
}

TEST(Lobby, StageRoundTripThroughTheLoadingScreen) {
    ShellWorld w;
    RegisterStage(w);
    shell_test::returning_player(w.store());
    w.boot();
    w.run(3.1);
    w.tap("OpenAdverPage");
    w.tap("StartGame");
    EXPECT_FALSE(w.shown("LobbyUI"));
    EXPECT_FALSE(w.shown("doubleMoneyAdPage"));
    // The loading screen lasts a number of frames that the test does not fix, so it waits for the
    // scene by name.
    ASSERT_TRUE(w.run_until([&] { return w.world.scenes().active_name() == "InGame"; }));
    EXPECT_EQ(LoadingManager::nextScene, "InGame");

    // What the stage does when its settings button is pressed.
    auto& c = w.ctr();
    c.SetHomeBtnActive(true);
    c.SettingPage->set_active(true);
    // Game time stands still as it does behind the stage's settings page. The tap on GoLobby has
    // to work in that state and set the scale back to 1.
    w.world.set_time_scale(0);
    w.frame();
    EXPECT_TRUE(w.shown("GoLobby"));
    EXPECT_FALSE(w.shown("ExitGame"));
    // Earned inside the stage, so that the amount in the lobby afterwards proves that the cash
    // came through two scene changes.
    c.GainCash(50);
    w.tap("GoLobby");
    EXPECT_EQ(w.world.time_scale(), 1);
    EXPECT_FALSE(w.shown("SettingPage"));
    ASSERT_TRUE(w.run_until([&] { return w.shown("LobbyUI"); }));
    EXPECT_EQ(w.world.scenes().active_name(), "Title");
    EXPECT_EQ(w.text("CashText"), "50");
    // The loading screen stands between the scenes in both directions, and no scene is entered
    // twice in a row.
    EXPECT_EQ(w.scene_names(), (std::vector<std::string>{"Boot", "Title", "Loading", "InGame", "Loading", "Title"}));
}

TEST(Loading, MissingStageSceneLogsAndReturnsToTheLobby) {
    ShellWorld w;
    shell_test::returning_player(w.store());
    w.boot();
    w.run(3.1);
    LoadingManager::LoadScene(w.world, "NoSuchStage");
    // The log has to be awaited first. The lobby is already open in Title when the load begins, so
    // the second condition alone could be met before anything had happened.
    ASSERT_TRUE(w.run_until([&] { return w.logged("no scene named \"NoSuchStage\""); }));
    ASSERT_TRUE(w.run_until([&] { return w.shown("LobbyUI") && w.world.scenes().active_name() == "Title"; }));
}

// The bar eases to full and the switch waits for more than a second on the timer.
TEST(Loading, BarFillsBeforeTheSwitch) {
    // The three times cover a load that is ready at once, one shorter than the second on the timer
    // and one that outlasts it.
    for (double loadSeconds : {0.0, 0.5, 3.0}) {
        ShellWorld w;
        RegisterStage(w);
        w.world.scenes().set_load_seconds(loadSeconds);
        shell_test::returning_player(w.store());
        w.boot();
        w.run(3.1);
        LoadingManager::LoadScene(w.world, "InGame");
        w.frame();
        ASSERT_EQ(w.world.scenes().active_name(), "Loading");
        // The image belongs to the loading scene, so this pointer must not be used once that scene
        // is gone.
        auto* bar = w.world.find("progressBar")->get_component<engine::Image>();
        EXPECT_EQ(bar->fill_amount, 0);
        float last = 0;
        int frames = 0;
        // Stays -1 until the first frame on which the bar is exactly full.
        int fullAt = -1;
        // The limit of 600 frames ends the loop if the switch never comes, and the scene check
        // after it then reports the failure.
        while (w.world.scenes().active_name() == "Loading" && frames < 600) {
            w.frame();
            ++frames;
            // Leaves before the bar is read again, because the frame just run may have replaced
            // the loading scene and its objects.
            if (w.world.scenes().active_name() != "Loading") break;
            EXPECT_GE(bar->fill_amount, last) << "the bar never goes back";
            last = bar->fill_amount;
            if (last == 1 && fullAt < 0) fullAt = frames;
        }
        ASSERT_EQ(w.world.scenes().active_name(), "InGame") << loadSeconds;
        // fullAt is set only while Loading is still the active scene, so a value of 0 or more
        // proves that the bar was full before the switch.
        ASSERT_GE(fullAt, 0) << "the bar was full before the switch";
        // A load ready at once switches about a second after it began (the first frame waits).
        double seconds = frames * shell_test::kFrame;
        // A slow load: after it reaches 0.9 the bar still needs more than a second on the timer.
        EXPECT_GT(seconds, loadSeconds >= 1 ? loadSeconds + 1 : 1.0) << loadSeconds;
        // With no load time there is an upper bound too: the switch comes more than 1 second after
        // the start and at most three frames later than that.
        if (loadSeconds == 0) { EXPECT_LE(seconds, 1.0 + 3 * shell_test::kFrame); }
    }
}

TEST(Console, CashAndStageCommands) {
    ShellWorld w;
    w.boot();
    auto& console = w.world.console();
    // An empty answer means the command was carried out; a refused one returns a text.
    EXPECT_EQ(console.run("cash 500"), "");
    EXPECT_EQ(console.run("cash -200"), "");
    EXPECT_EQ(w.ctr().Cash, 300);
    EXPECT_EQ(w.store().get_int("CASH"), 300);
    // The two accepted commands give one event each, and the last one carries the new total of
    // 300, not the change of -200.
    EXPECT_EQ(w.count_events("cash"), 2);
    EXPECT_EQ(w.events.back().fields["value"], 300);
    EXPECT_NE(console.run("cash lots"), "");
    EXPECT_NE(console.run("cash"), "");

    EXPECT_EQ(console.run("stage 107"), "");
    EXPECT_EQ(w.ctr().UserClearStage, 107);
    EXPECT_EQ(w.store().get_int("STAGE"), 107);
    // The console accepts 201 as the state after the last stage: it is stored as given while the
    // stage played becomes 110. The 111 below is refused and leaves the store at 201.
    EXPECT_EQ(console.run("stage 201"), "");
    EXPECT_EQ(w.ctr().UserClearStage, 110);
    EXPECT_EQ(w.store().get_int("STAGE"), 201);
    EXPECT_NE(console.run("stage 111"), "");
    EXPECT_EQ(w.store().get_int("STAGE"), 201);
}

TEST(Cash, NeverWrapsAround) {
    ShellWorld w;
    // 2147483000 + 1000 is 2147484000, which is 353 above the largest 32-bit int, so the sum has
    // to stop at 2147483647.
    w.store().set_int("CASH", 2147483000);
    w.boot();
    w.ctr().GainCash(1000);
    EXPECT_EQ(w.ctr().Cash, 2147483647);
    EXPECT_EQ(w.store().get_int("CASH"), 2147483647);
    // The loss is taken from the capped amount: 2147483647 - 1000 = 2147482647. The 353 cut off
    // before are not remembered.
    w.ctr().GainCash(-1000);
    EXPECT_EQ(w.ctr().Cash, 2147482647);
}

}  // namespace

namespace {

// Every picture of the front end, the lobby and the loading screen has its art.
TEST(Scenes, EveryPictureHasItsSprite) {
    ShellWorld w;
    w.boot();
    size_t checked = 0;
    for (const char* scene : {"Title", "Loading"}) {
        w.world.switch_scene_now(scene);  // the front end stays, the scene is new
        std::vector<engine::Image*> images;
        for (auto& root : w.world.roots()) root->get_components_in_children(images, true);
        for (auto* image : images) {
            if (image->sprite.empty()) continue;  // a tinted rectangle
            ++checked;
            EXPECT_TRUE(w.world.resources().find_asset("sprites/" + image->sprite + ".svg"))
                << image->object().path() << " shows a missing sprite " << image->sprite;
        }
    }
    // Guards against an empty pass: if the search found no images, the loop would check nothing
    // and the test would still succeed.
    EXPECT_GT(checked, 40u);
}

}  // namespace
