// The sound manager and the rewarded adverts of the front end.
#include <gtest/gtest.h>

#include "engine/audio.hpp"
#include "engine/scene_object.hpp"
#include "game/game_rig.hpp"
#include "services/EffectMusicMgr.hpp"
#include "services/RewardedAdsManager.hpp"

namespace {

using shell_test::ShellWorld;
using test_support::TempAssets;

// The front end on a private asset folder whose clips are silent WAVs of known length.
struct SoundWorld {
    TempAssets assets;
    ShellWorld w;
    // Both lists take paths below resources without the .wav ending, such as Audio/House/lv3.
    // leaveOut drops a clip that an enum names and extra adds a file beyond them, so a test can
    // provoke a mismatch in either direction.
    explicit SoundWorld(const std::vector<std::string>& leaveOut = {}, const std::vector<std::string>& extra = {}) {
        assets.copy_game_asset("resources/CSV/MapCsv.csv");
        assets.copy_game_asset("raw/localizedText_en.txt");
        auto add = [&](const std::string& folder, std::string_view name, double seconds) {
            std::string file = folder + "/" + std::string(name);
            if (std::find(leaveOut.begin(), leaveOut.end(), file) == leaveOut.end())
                assets.write_wav("resources/" + file + ".wav", seconds);
        };
        // Walks the enums' own name tables, so a sound added to an enum gets its file here without
        // further work.
        for (auto& [v, name] : EnumNames<MainMusic>::values) add("Audio/MainEffect", name, 1);
        for (auto& [v, name] : EnumNames<HouseMusic>::values) add("Audio/House", name, 1);
        for (auto& [v, name] : EnumNames<WolfMusic>::values)
            if (v != WolfMusic::NONE) add("Audio/Wolf", name, 1);
        for (auto& [v, name] : EnumNames<InterfaceMusic>::values) add("Audio/Interface", name, 0.1);
        for (const char* music : {"bgm", "loading", "step"}) add("Audio/Music", music, 30);
        for (auto& file : extra) assets.write_wav("resources/" + file + ".wav", 1);
        // The clips are all written by now: the boot below takes them in, and a file added later
        // would miss it.
        w.use_assets({assets.root()});
        shell_test::returning_player(w.store());
        w.boot();
    }
    EffectMusicMgr& music() { return *w.ctr().musicMgr; }
    // The sound events of one source since `from`.
    std::vector<std::string> sounds(const std::string& source, size_t from = 0) const {
        std::vector<std::string> out;
        // The kind is tested first because operator[] on a const json object needs the key to
        // exist, and other kinds of event need not carry a source.
        for (size_t i = from; i < w.events.size(); ++i)
            if (w.events[i].kind == "sound" && w.events[i].fields["source"] == source)
                out.push_back(w.events[i].fields["clip"]);
        return out;
    }
};

// One expected clip is missing and one stray file is present. Each is reported in the log, and
// neither keeps the remaining clips from being taken.
TEST(Sound, InitializeTakesTheSourcesAndEveryClip) {
    SoundWorld s({"Audio/House/lv3"}, {"Audio/Wolf/wolf_howl"});
    EffectMusicMgr& m = s.music();
    EXPECT_EQ(m.MainEffect.size(), EnumNames<MainMusic>::values.size());
    // lv3 was left out, and the map holds loaded clips rather than names, so it comes up one
    // short.
    EXPECT_EQ(m.HouseEffect.size(), 3u);
    EXPECT_EQ(m.WolfEffect.size(), EnumNames<WolfMusic>::values.size() - 1);  // NONE has no clip
    EXPECT_EQ(m.InterfaceEffect.size(), EnumNames<InterfaceMusic>::values.size());
    EXPECT_TRUE(s.w.logged("Audio/House: no clip for lv3"));
    EXPECT_TRUE(s.w.logged("\"wolf_howl\" is no sound name of Audio/Wolf"));
    // Ends the test before the checks below dereference a source that was not found.
    ASSERT_TRUE(m.mainSource && m.houseSource && m.wolfSource && m.playerSource && m.loadingSource &&
                m.backgroundSource && m.interfaceSource);
    // The lobby's music scale from the very start, as on every return to the lobby.
    EXPECT_FLOAT_EQ(m.backgroundSource->volume(), 0.1f);
    EXPECT_EQ(m.backgroundSource, s.w.ctr().object().get_component<engine::AudioSource>());
    EXPECT_EQ(m.backgroundSource->clip->name, "bgm");
    EXPECT_EQ(m.loadingSource->clip->name, "loading");
    EXPECT_EQ(m.playerSource->clip->name, "step");
    // Loading music and steps have their clips but begin muted; they are heard once the mute is
    // lifted.
    EXPECT_TRUE(m.loadingSource->muted());
    EXPECT_TRUE(m.playerSource->muted());
    EXPECT_FALSE(m.backgroundSource->muted());
    m.PlayMusic(HouseMusic::lv3, false);  // no clip: silent, no crash
    EXPECT_TRUE(s.sounds("house").empty());
}

// The folder holds the map and nothing else: enough to boot the front end, with no clip to play.
// Requests must then do nothing beyond the reports already in the log.
TEST(Sound, MissingFoldersAreReportedAndStaySilent) {
    TempAssets assets;
    assets.copy_game_asset("resources/CSV/MapCsv.csv");
    ShellWorld w;
    w.use_assets({assets.root()});
    w.boot();
    EXPECT_TRUE(w.logged("Audio/MainEffect: no clip for gameClear"));
    EXPECT_TRUE(w.logged("missing sound \"Audio/Music/bgm\""));
    w.ctr().musicMgr->PlayMusic(MainMusic::houseTax, false);
    w.ctr().musicMgr->PlayMusic(WolfMusic::wolf_attack, false);
    // Counts over the whole run, the boot included: a request without a clip may not be recorded
    // as a sound.
    EXPECT_EQ(w.count_events("sound"), 0);
}

// Takes one manager through the rules in sequence, and later parts lean on what earlier ones left
// playing. The main source, for example, is still busy with action_house when the taps are
// checked, so inserting a run in between would change the outcome.
TEST(Sound, EachSourcePlaysOneClipWithoutRestarting) {
    SoundWorld s;
    EffectMusicMgr& m = s.music();
    // Marks the events so far, so sounds of the boot stay out of the comparisons.
    size_t from = s.w.events.size();
    m.PlayMusic(MainMusic::houseTax, false);
    // The clip lasts one second. At 0.5 s the second request meets it still playing; the 0.6 s run
    // further down brings it to 1.1 s, past its end.
    s.w.run(0.5);
    m.PlayMusic(MainMusic::houseTax, false);  // still playing: heard once
    EXPECT_EQ(s.sounds("main", from), (std::vector<std::string>{"houseTax"}));
    EXPECT_TRUE(s.w.logged("houseTax음악"));
    s.w.run(0.6);
    m.PlayMusic(MainMusic::houseTax, false);      // over: plays again
    m.PlayMusic(MainMusic::action_house, false);  // another clip replaces it
    EXPECT_EQ(s.sounds("main", from), (std::vector<std::string>{"houseTax", "houseTax", "action_house"}));

    m.PlayMusic(WolfMusic::wolf_trackPlayer, false);
    m.PlayMusic(HouseMusic::lv2, false);  // never over a wolf hunting the player
    EXPECT_TRUE(s.sounds("house", from).empty());
    // NONE stops the wolf source, which lifts the block: the same request for lv2 that was dropped
    // above is now played.
    m.PlayMusic(WolfMusic::NONE, false);
    EXPECT_FALSE(m.wolfSource->is_playing());
    m.PlayMusic(HouseMusic::lv2, false);
    EXPECT_EQ(s.sounds("house", from), (std::vector<std::string>{"lv2"}));

    // Taps and ticks restart: every press is heard, and they play over the stage's sounds.
    m.PlayMusic(InterfaceMusic::ui_tap);
    m.PlayMusic(InterfaceMusic::ui_tap);
    EXPECT_EQ(s.sounds("ui", from), (std::vector<std::string>{"ui_tap", "ui_tap"}));
    EXPECT_TRUE(m.mainSource->is_playing());

    // Gives the ending something to silence. The wolf starts again, the steps are unmuted and the
    // house still plays lv2, as no frame has run since; otherwise the checks after gameOver could
    // pass on sources that were silent already.
    m.PlayMusic(WolfMusic::wolf_nearPlayer, false);
    m.playerSource->set_muted(false);
    m.PlayMusic(MainMusic::gameOver, false);  // the end of a stage silences wolf, house and steps
    EXPECT_FALSE(m.wolfSource->is_playing());
    EXPECT_FALSE(m.houseSource->is_playing());
    EXPECT_TRUE(m.playerSource->muted());
    EXPECT_EQ(s.sounds("main", from).back(), "gameOver");
}

// Effects and music have separate switches. The effects switch covers main, house, wolf and
// interface sounds, while the music switch covers the background and decides whether
// PlayLoadingMusic may lift its mute.
TEST(Sound, SwitchesGateEffectsAndLoadingMusic) {
    SoundWorld s;
    EffectMusicMgr& m = s.music();
    MainController& c = s.w.ctr();
    m.PlayMusic(WolfMusic::wolf_crying, false);
    c.SetEffect(false);
    EXPECT_TRUE(m.mainSource->muted() && m.houseSource->muted() && m.wolfSource->muted() && m.interfaceSource->muted());
    size_t from = s.w.events.size();
    m.PlayMusic(InterfaceMusic::ui_tap);
    m.PlayMusic(MainMusic::gameClear, false);
    m.PlayMusic(HouseMusic::lv1, false);
    m.PlayMusic(WolfMusic::wolf_trap, false);
    // The count takes in events of every kind, so a refused request may not leave any other trace
    // either.
    EXPECT_EQ(s.w.events.size(), from) << "effects off: no request is heard";
    // Stopping is not held back by the switch, unlike the requests to play above.
    m.StopWolfMusic();
    EXPECT_FALSE(m.wolfSource->is_playing());

    m.PlayLoadingMusic(true);
    EXPECT_FALSE(m.loadingSource->muted());
    // Mutes the source again before the music is switched off. Without this the last check could
    // not tell a call that did nothing from one that unmuted it.
    m.PlayLoadingMusic(false);
    c.SetBGM(false);
    EXPECT_TRUE(m.backgroundSource->muted());
    m.PlayLoadingMusic(true);  // music off: the loading source keeps its mute state
    EXPECT_TRUE(m.loadingSource->muted());

    m.SetBackgroundMusicScale(0.07f);
    EXPECT_FLOAT_EQ(m.backgroundSource->volume(), 0.07f);
    // Returning to the lobby sets the scale from 0.07 back to 0.1, even while the music is off.
    c.GoLobby();
    EXPECT_FLOAT_EQ(m.backgroundSource->volume(), 0.1f);
}

// --- adverts ---------------------------------------------------------------------------------

struct AdWorld {
    ShellWorld w;
    RewardedAdsManager* ads = nullptr;
    std::vector<std::string> granted;
    // Lends its address as a stage pointer that is not null but points to no InGameMgr. It serves
    // for null checks alone; nothing may be called or read through it.
    int token = 0;
    AdWorld() {
        // An InGame scene with nothing but an empty root, so no real stage is built in these
        // tests.
        w.world.scenes().register_builder("InGame", [](engine::World& world) { world.create_object("StageRoot"); });
        shell_test::returning_player(w.store());
        w.boot();
        // Carries the front end past the logo, so the lobby's buttons can be tapped from here on.
        w.run(3.1);
        ads = w.world.find("MainUI")->get_component<RewardedAdsManager>();
        // Recorders take the place of the stage's bonuses: granted tells which one was given, how
        // often and, for play time, with what amount. They hold this, so the fixture must not
        // move.
        ads->AddPlayTimeReward = [this](int seconds) { granted.push_back("AddPlayTime " + std::to_string(seconds)); };
        ads->ReviveReward = [this] { granted.push_back("Revive"); };
        ads->RulletReward = [this] { granted.push_back("Roulette"); };
        ads->RewardDoubleReward = [this] { granted.push_back("DoubleReward"); };
    }
    // The pointer is static and outlives the fixture; left set, it would lead the next test to a
    // destroyed token.
    ~AdWorld() { GameFramework::gameMgr = nullptr; }
    // Stands in for a running stage: the stage's bonuses need one.
    void enter_stage() { GameFramework::gameMgr = reinterpret_cast<InGameMgr*>(&token); }
    void answer(engine::ScriptedAdService::Answer a) { w.ads().set_answer(a); }
    // 5.2 s carries a playing advert through to its answer.
    void watch() { w.run(5.2); }
};

// Code 0 is the lobby's own advert. It needs no stage, as its bonus is a coupon, and a watched one
// goes straight on to the loading scene.
TEST(Ads, StartMoneyAdvertStartsTheStageWithTheCoupon) {
    AdWorld a;
    a.w.tap("OpenAdverPage");
    a.w.tap("ShowRewarded:0");
    EXPECT_TRUE(a.w.shown("doubleMoneyAdPage")) << "the page stays while the advert plays";
    a.watch();
    EXPECT_TRUE(a.w.logged("The ad was successfully shown."));
    EXPECT_TRUE(a.w.ctr().GetDoubleMoenyCoupon());
    EXPECT_FALSE(a.w.shown("doubleMoneyAdPage"));
    EXPECT_FALSE(a.w.shown("LobbyUI"));
    EXPECT_EQ(a.w.world.scenes().active_name(), "Loading");
    EXPECT_EQ(a.w.ads().last_placement(), "rewardedVideo");
}

// Crosses three ways of not finishing with the five codes. Each of the 15 combinations has its own
// world, so no coupon, mode or log line passes from one to the next.
TEST(Ads, UnwatchedAdvertsGiveNothing) {
    using Answer = engine::ScriptedAdService::Answer;
    struct Case {
        const char* name;
        bool ready;
        Answer answer;
        std::string log;
    } cases[] = {
        {"skipped", true, Answer::skipped, "The ad was skipped before reaching the end."},
        {"failed", true, Answer::failed, "The ad failed to be shown."},
        {"not ready", false, Answer::finished, "AD FAIL"},
    };
    for (const auto& c : cases) {
        for (int code = 0; code <= 4; ++code) {
            AdWorld a;
            // With a stage set, a missing bonus must come from the advert's answer and not from
            // the check for a running stage.
            a.enter_stage();
            // The row that is not ready is scripted to answer finished, so a bonus would appear if
            // the ready check let the request through.
            a.w.ads().set_ready(c.ready);
            a.answer(c.answer);
            a.ads->curAdMode = AdMode::RewardDoubleAD;
            // Opened by hand, since ShowRewarded is called without its button. The page must still
            // be open at the end, as nothing was earned.
            a.w.ctr().OpenAdverPage();
            a.ads->ShowRewarded(code);
            a.watch();
            EXPECT_TRUE(a.w.logged(c.log)) << c.name << " " << code;
            EXPECT_TRUE(a.granted.empty()) << c.name << " " << code;
            EXPECT_FALSE(a.w.ctr().GetDoubleMoenyCoupon()) << c.name << " " << code;
            EXPECT_TRUE(a.w.shown("doubleMoneyAdPage")) << c.name << " " << code;
            EXPECT_EQ(a.w.world.scenes().active_name(), "Title") << c.name << " " << code;
            if (!c.ready) {
                EXPECT_EQ(a.ads->curAdMode, AdMode::RewardDoubleAD) << "a refused advert keeps the old mode";
            }
        }
    }
}

// Each code leads to one bonus, given once; code 1 is worth 180 seconds of play time.
TEST(Ads, StageAdvertsCallTheStage) {
    const std::pair<int, std::string> cases[] = {
        {1, "AddPlayTime 180"}, {2, "Revive"}, {3, "Roulette"}, {4, "DoubleReward"}};
    for (const auto& [code, bonus] : cases) {
        AdWorld a;
        a.enter_stage();
        a.ads->ShowRewarded(code);
        a.watch();
        EXPECT_EQ(a.granted, (std::vector<std::string>{bonus})) << code;
    }
    {
        AdWorld outside;  // no stage running: nothing to give the bonus to
        outside.ads->ShowRewarded(1);
        outside.watch();
        EXPECT_TRUE(outside.granted.empty());
        EXPECT_TRUE(outside.w.logged("no stage is running"));
    }
    AdWorld unknown;
    unknown.enter_stage();
    // A code beyond 0 to 4 has no bonus, even with a stage set and an advert that would be watched
    // to the end.
    unknown.ads->ShowRewarded(7);
    unknown.watch();
    EXPECT_TRUE(unknown.granted.empty());
}

// A bonus belongs to the request that started the advert. Code 4 arrives one second into the
// advert for code 1 and is turned away, so the running advert still pays the play time.
TEST(Ads, SecondRequestDuringAnAdvertCannotChangeItsBonus) {
    AdWorld a;
    a.enter_stage();
    a.ads->ShowRewarded(1);
    a.w.run(1);
    a.ads->ShowRewarded(4);
    EXPECT_TRUE(a.w.logged("an advert is already showing"));
    a.watch();
    EXPECT_EQ(a.granted, (std::vector<std::string>{"AddPlayTime 180"}));
    a.ads->ShowRewarded(2);  // the first advert is over: the next one shows
    a.watch();
    EXPECT_EQ(a.granted, (std::vector<std::string>{"AddPlayTime 180", "Revive"}));
}

}  // namespace
