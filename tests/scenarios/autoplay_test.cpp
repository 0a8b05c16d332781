// The autoplay player plays the real game headless, through taps and the joystick only.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "app/DemoReport.hpp"
#include "app/autoplay/Autoplay.hpp"
#include "scenario.hpp"

namespace {

int Count(const scenario::Result& r, const std::string& kind, const std::string& key, const std::string& value) {
    int n = 0;
    for (auto& e : r.of_kind(kind))
        if (e.value(key, "") == value) ++n;
    return n;
}

int CountPrefix(const scenario::Result& r, const std::string& prefix) {
    int n = 0;
    for (auto& e : r.of_kind("autoplay"))
        if (e.value("what", "").rfind(prefix, 0) == 0) ++n;
    return n;
}

// A first run: the bot picks the language, reads the tutorial, starts the stage and plays it to its end.
TEST(Autoplay, GetsFromAFirstRunIntoAStageAndPlaysItThroughTheButtons) {
    const scenario::Result r = scenario::run("", {"--autoplay", "--seed", "3"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.state["settings"].value("Language", ""), "ENGLISH");
    EXPECT_EQ(r.state["settings"].value("IS_FIRST", 0), 1);  // the tutorial was read to its start button
    ASSERT_EQ(r.of_kind("result").size(), 1u);

    // Every tower and house the bot reports came from a press of the action button: it is paid
    // for at once, the button sounded for it (a press while the same clip still plays
    // does not restart it, so two builds within one clip's length sound once), and what was built
    // shows on the map (a house may have been killed by a wolf since).
    const int built = CountPrefix(r, "builds a bee tower");
    const int houses = CountPrefix(r, "builds a ") - built;
    const int towers = built + CountPrefix(r, "drops a bee tower");  // also put down on the run
    EXPECT_GT(towers, 0);
    std::set<long> paid;  // frames with a purchase (a discount may make one free)
    for (auto& e : r.of_kind("gold"))
        if (e.value("change", 0) <= 0) paid.insert(e.value("frame", 0L));
    for (auto& e : r.of_kind("autoplay")) {
        const std::string what = e.value("what", "");
        if (what.rfind("builds a ", 0) == 0 || what.rfind("drops a bee tower", 0) == 0) {
            // The bot reports as it taps; a tap lands in that frame or the next one.
            const long at = e.value("frame", 0L);
            const auto next = paid.lower_bound(at);
            EXPECT_TRUE(next != paid.end() && *next <= at + 2) << what << " at frame " << at;
        }
    }
    EXPECT_GE(Count(r, "sound", "clip", "action_tower"), 1);
    if (houses > 0) { EXPECT_GE(Count(r, "sound", "clip", "action_house"), 1); }
    int towers_placed = 0;
    for (auto& t : r.state["stage"]["towers"]) towers_placed += t.value("placed", false) ? 1 : 0;
    EXPECT_EQ(towers_placed, towers);
    // Cut trees pay 50 each through the cutting bar, which the button starts.
    const int cuts = CountPrefix(r, "cuts a tree");
    EXPECT_GT(cuts, 0);
    EXPECT_GE(Count(r, "sound", "clip", "action_cutTree"), cuts);
}

// Two seeds on which the bot clears stage 101: it buys the key and stands at the door.
TEST(Autoplay, ClearsStage101OnAWinningSeed) {
    int won = 0;
    for (const char* seed : {"4", "7"}) {
        const scenario::Result r =
            scenario::run("", {"--autoplay", "--seed", seed, "--set", "IS_FIRST=1", "--set", "Language=ENGLISH"});
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.of_kind("result").size(), 1u) << "seed " << seed;
        if (!r.of_kind("result").front().value("won", false)) continue;
        ++won;
        EXPECT_EQ(CountPrefix(r, "buys the key"), 1) << "seed " << seed;
        EXPECT_TRUE(r.state["stage"].value("HasFinalKey", false));
        EXPECT_EQ(r.state["settings"].value("STAGE", 0), 102);  // the next stage is stored
    }
    EXPECT_GE(won, 1);
}

std::string Account(const std::vector<nlohmann::json>& events, const app::AutoplayResult* bot) {
    std::FILE* f = std::tmpfile();
    {
        app::DemoReport report(f);
        for (auto& e : events) report.on_event(e);
        report.finish({{"scene", "InGame"}, {"real_time", 40.0}}, bot);
    }
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) text += buf;
    std::fclose(f);
    return text;
}

// The demo's account: stage seconds, taxes with the trees cut since the last one, wolves that hunt
// and give up, refused purchases left out, and the closing record of the bot.
TEST(DemoReport, TellsTheStageSecondBySecondAndSumsUp) {
    using nlohmann::json;
    const std::vector<json> events = {
        {{"kind", "scene"}, {"t", 5.0}, {"name", "InGame"}},
        {{"kind", "autoplay"}, {"t", 6.0}, {"what", "cuts a tree"}},
        {{"kind", "autoplay"}, {"t", 8.0}, {"what", "cuts a tree"}},
        {{"kind", "gold"}, {"t", 15.0}, {"value", 1150}},
        {{"kind", "sound"}, {"t", 15.0}, {"clip", "houseTax"}},
        {{"kind", "alarm"}, {"t", 16.0}, {"type", "donothave_money"}, {"text", "Not enough gold"}},
        {{"kind", "wolf_mode"}, {"t", 17.0}, {"index", 1}, {"mode", "PlayerTracking"}},
        {{"kind", "wolf_mode"}, {"t", 26.0}, {"index", 1}, {"mode", "NormalTracking"}},
        {{"kind", "wolf_mode"}, {"t", 27.0}, {"index", 0}, {"mode", "NormalTracking"}},
        {{"kind", "result"}, {"t", 35.0}, {"won", true}, {"reward", 120}},
    };
    app::AutoplayResult bot;
    bot.ended = bot.won = true;
    bot.stage = 101;
    bot.play_second = 30;
    bot.reward = 120;
    bot.log.towers = 4;
    bot.log.houses = 3;
    bot.log.cuts = 2;
    bot.log.key_second = 28;
    const std::string text = Account(events, &bot);
    EXPECT_NE(text.find("[stage  10.0 s] house tax: gold 1150 (2 trees cut since the last tax)"), std::string::npos)
        << text;
    EXPECT_NE(text.find("[stage  12.0 s] wolf 2 sees the farmer and chases him"), std::string::npos) << text;
    EXPECT_NE(text.find("[stage  21.0 s] wolf 2 gives up the chase"), std::string::npos) << text;
    EXPECT_EQ(text.find("wolf 1"), std::string::npos) << "a roaming wolf that was never hunting is not news";
    EXPECT_EQ(text.find("Not enough gold"), std::string::npos);
    EXPECT_NE(text.find("STAGE CLEARED, reward 120 cash"), std::string::npos);
    EXPECT_NE(text.find("stage 101 won at second 30, reward 120 cash"), std::string::npos);
    EXPECT_NE(text.find("put up 4 bee towers, built 3 houses, cut 2 trees"), std::string::npos) << text;
    EXPECT_NE(text.find("bought the key at second 28"), std::string::npos);

    // Without the bot's record the account ends with the scene alone.
    EXPECT_EQ(Account(events, nullptr).find("built"), std::string::npos);
}

}  // namespace
