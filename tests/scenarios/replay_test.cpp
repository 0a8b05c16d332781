// Replays: a recorded headless run played back gives the same game, frame for frame; a recording
// is a script; a recording that is cut off, damaged or from another version is refused clearly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/AssetVersion.hpp"
#include "app/Options.hpp"
#include "app/Program.hpp"
#include "app/Script.hpp"
#include "app/Version.hpp"
#include "app/replay/Recording.hpp"
#include "scenario.hpp"

namespace {

std::string TempPath(const std::string& stem) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() / "barnguard-replays";
    std::filesystem::create_directories(dir);
    return (dir / (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".replay")).string();
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The game's events: the autoplay player's notes on what it does are the player's, and a replay
// has no player.
std::vector<nlohmann::json> GameEvents(const scenario::Result& r) {
    std::vector<nlohmann::json> out;
    for (auto& e : r.events)
        if (e.value("kind", "") != "autoplay") out.push_back(e);
    return out;
}

// Gives a changed recording a fresh checksum, as a recording of another build would have.
std::string Resealed(const std::string& text) {
    std::string head = text.substr(0, text.size() - 9);
    return head + app::recording_checksum(head) + "\n";
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

void ExpectSameGame(const scenario::Result& recorded, const scenario::Result& replayed, const std::string& what) {
    ASSERT_EQ(replayed.status, 0) << what;
    EXPECT_EQ(replayed.state, recorded.state) << what;
    const auto a = GameEvents(recorded), b = GameEvents(replayed);
    ASSERT_EQ(a.size(), b.size()) << what;
    for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << what << ": event " << i;
}

// The autoplay player plays a whole stage, from the first run's language choice to its result.
TEST(Replay, AnAutoplayedStageReplaysToTheSameEventsAndState) {
    const std::string rec = TempPath("autoplay");
    const scenario::Result played = scenario::run("", {"--autoplay", "--seed", "4", "--record", rec});
    ASSERT_EQ(played.status, 0);
    ASSERT_EQ(played.of_kind("result").size(), 1u) << "the stage did not end";
    const scenario::Result replayed = scenario::run_args({"--replay", rec});
    ExpectSameGame(played, replayed, "autoplay");
    EXPECT_EQ(replayed.of_kind("result").front(), played.of_kind("result").front());
    std::filesystem::remove(rec);
}

// Every kind of input a script gives: taps, the joystick, keys, advert answers, console commands
// and the focus, on settings stored before the start.
TEST(Replay, EveryKindOfInputReplays) {
    const std::string script =
        "3.5 tap OpenAdverPage\n4 tap StartGame\n"
        "5.5 hold 1 0\n6.5 hold 0 1\n7 release\n7.2 key tab\n7.4 key 2\n7.6 key space\n"
        "8 console gold 700\n8.2 tap SwitchActionBtn:2\n8.4 tap DoAction\n"
        "9 ad skipped\n9.2 focus lost\n9.8 focus gained\n10 tap CloseSetting\n10.5 hold -1 -1\n11 release\n";
    const std::string rec = TempPath("inputs");
    const scenario::Result played =
        scenario::run(script, {"--seconds", "12", "--seed", "9", "--set", "IS_FIRST=1", "--set", "Language=ENGLISH",
                               "--set", "CASH=25", "--record", rec});
    ASSERT_EQ(played.status, 0);
    ASSERT_EQ(played.state["scene"], "InGame");
    const std::string text = Read(rec);
    for (const char* line : {" pointer down ", " pointer move ", " key tab down", " console gold 700", " ad skipped",
                             " focus lost", " setting CASH int 25", " setting Language text ENGLISH", " seed 9"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    ExpectSameGame(played, scenario::run_args({"--replay", rec}), "script");

    // A recording is a script: the script reader takes it, and played as one (at the same 60
    // frames a second) it gives the same game.
    EXPECT_NO_THROW(app::parse_script(text, rec));
    const scenario::Result as_script = scenario::run(text, {"--seconds", "12", "--seed", "9", "--set", "IS_FIRST=1",
                                                            "--set", "Language=ENGLISH", "--set", "CASH=25"});
    EXPECT_EQ(as_script.state, played.state);
    std::filesystem::remove(rec);
}

struct Broken {
    const char* what;
    std::string text;
    std::string message;  // a part of what the player is told
};

// A replay that cannot be trusted is refused before the game starts, with a message naming the
// file and the fault: never a crash, never a different game.
TEST(Replay, BrokenRecordingsAreRefusedWithAClearMessage) {
    const std::string good_path = TempPath("good");
    ASSERT_EQ(
        scenario::run("3.5 tap OpenAdverPage\n4 tap StartGame\n5.5 hold 1 0\n6 release\n",
                      {"--seconds", "6.5", "--set", "IS_FIRST=1", "--set", "Language=ENGLISH", "--record", good_path})
            .status,
        0);
    const std::string good = Read(good_path);
    ASSERT_NO_THROW(app::read_recording(good, "good"));
    const std::string game = app::game_version, assets = app::asset_version;
    const std::string mid_line = good.substr(0, good.size() / 2);
    const Broken cases[] = {
        {"empty", "", "is empty"},
        {"cut off mid-line", mid_line.substr(0, mid_line.rfind('\n') + 8), "cut off in the middle of line"},
        {"cut off after a line", good.substr(0, good.rfind('\n', good.size() - 2) + 1), "has no end line"},
        {"another game version", Resealed(Replace(good, "0 game " + game + "\n", "0 game 9.9.9\n")),
         "was made by barnguard 9.9.9 with assets " + assets + "; this is barnguard " + game + " with assets " +
             assets},
        {"other assets", Resealed(Replace(good, "0 assets " + assets + "\n", "0 assets 00ff00ff00ff00ff\n")),
         "with assets 00ff00ff00ff00ff; this is barnguard " + game + " with assets " + assets},
        {"a flipped byte", Replace(good, "pointer down 2 ", "pointer down 3 "), "is damaged"},
        {"a flipped checksum", good.substr(0, good.size() - 2) + (good[good.size() - 2] == '0' ? "1\n" : "0\n"),
         "is damaged"},
        {"a script's tap", Resealed(Replace(good, " pointer down 2 ", " tap StartGame\n4.5 pointer down 2 ")),
         "is a script's command"},
        {"no seed", Resealed(Replace(good, "0 seed 1\n", "")), "has no seed line"},
    };
    for (const Broken& c : cases) {
        const std::string path = TempPath("broken");
        Write(path, c.text);
        testing::internal::CaptureStderr();
        const scenario::Result r = scenario::run_args({"--replay", path});
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(said.find("barnguard: " + path + ":"), std::string::npos) << c.what << ": " << said;
        EXPECT_NE(said.find(c.message), std::string::npos) << c.what << ": " << said;
        EXPECT_TRUE(r.events.empty()) << c.what << ": the game started";
        std::filesystem::remove(path);
    }

    // Any byte of the file flipped: the reader says what is wrong and plays nothing.
    for (size_t at = 0; at < good.size(); ++at) {
        std::string flipped = good;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x04);
        try {
            app::read_recording(flipped, "flipped");
            ADD_FAILURE() << "a byte flipped at " << at << " was not noticed";
        } catch (const app::RecordingError& e) { EXPECT_EQ(std::string(e.what()).rfind("flipped", 0), 0u) << e.what(); }
    }
    std::filesystem::remove(good_path);
}

// A replay brings its own seed, settings and input, and keeps nothing.
TEST(Replay, OptionsThatWouldChangeTheGameAreRefused) {
    const std::string rec = TempPath("options");
    ASSERT_EQ(scenario::run("", {"--seconds", "1", "--record", rec}).status, 0);
    for (std::vector<std::string> extra : std::vector<std::vector<std::string>>{{"--seed", "2"},
                                                                                {"--set", "CASH=5"},
                                                                                {"--settings", ":memory:"},
                                                                                {"--autoplay"},
                                                                                {"--record", rec + ".again"}}) {
        std::vector<std::string> args = {"--replay", rec};
        args.insert(args.end(), extra.begin(), extra.end());
        testing::internal::CaptureStderr();
        EXPECT_EQ(scenario::run_args(args).status, 2) << extra[0];
        EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot go with --replay"), std::string::npos)
            << extra[0];
    }
    std::filesystem::remove(rec);
}

}  // namespace
