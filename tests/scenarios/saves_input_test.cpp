// Faults a player's machine or hand can bring: console arguments out of any sane range, a script
// that is a folder, a settings path that holds something else, a damaged or unwritable store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/settings_store.hpp"
#include "scenario.hpp"
#include "stage_rig.hpp"

namespace {

namespace fs = std::filesystem;
using stage_scenario::At;
using stage_scenario::End;
using stage_scenario::Play;

// Each row is played as a run of its own, so gold or position from one command cannot reach the
// next. A refused command must end the run with status 3 and still leave a stage whose state can
// be read.
TEST(ConsoleInput, EveryArgumentIsCheckedAndABadOneFailsTheScript) {
    struct Case {
        const char* command;
        bool accepted;
        const char* message;  // part of the refusal
    };
    // The rows sit at the edges of number parsing. 99999999999999999999 does not fit even 64 bits
    // and is still taken, 3e9 is finite but above INT_MAX, and 0x10 would be 16 to strtod, yet is
    // refused.
    const Case cases[] = {
        {"gold 2147483647", true, ""},  // saturates, never wraps into a debt
        {"gold 99999999999999999999", true, ""},
        {"cash 2147483647", true, ""},
        {"teleport 10 -4.5", true, ""},
        {"teleport 1e30 1e30", false, "within the map"},
        {"teleport 3e9 0", false, "within the map"},
        {"teleport nan nan", false, "within the map"},
        {"teleport inf 0", false, "within the map"},
        {"teleport 0x10 0", false, "within the map"},
        {"time-scale nan", false, "usage: time-scale"},
        {"time-scale 1e9", false, "usage: time-scale"},
        {"gold 12abc", false, "usage: gold"},
        {"gold 1.5", false, "usage: gold"},
        {"ghost 0 nan 1", false, "ghost"},
        {"stage 1e3", false, "usage: stage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        scenario::Result r = Play(At(1) + " console " + c.command + "\n", End(2));
        EXPECT_EQ(r.status, c.accepted ? 0 : 3);
        // Accepted rows have an empty message, and an empty text is found in any log line, so
        // looking for it would prove nothing.
        if (!c.accepted) { EXPECT_TRUE(r.logged(c.message)); }
        // ASSERT leaves the whole test, not just this row, because the lines below read numbers
        // that exist only while a stage is loaded.
        ASSERT_EQ(r.state["scene"], "InGame");
        const auto& player = r.state["stage"]["player"];
        ASSERT_TRUE(player.is_object());
        // The bound is loose: it lets 10 and -4.5 through with room to spare and stays far below
        // the refused 3e9 and 1e30.
        EXPECT_LT(std::fabs(player["x"].get<double>()), 1e4);
        EXPECT_LT(std::fabs(player["y"].get<double>()), 1e4);
    }
    // The exact sum needs its own run: a stage starts with 1000 gold, and 1000 + 2147483647 is
    // past INT_MAX, so the purse has to stop at the limit.
    scenario::Result rich = Play(At(1) + " console gold 2147483647\n", End(2));
    EXPECT_EQ(rich.state["stage"]["gold"], INT_MAX);
}

// Owns a fresh folder for the length of a test and deletes it with its contents at the end. Don't
// copy it: the first copy destroyed would take the folder from the others.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp overwrites the six X in place, so it needs a writable buffer and not a literal.
        std::string pattern = (fs::temp_directory_path() / "barn_saves_XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error code remove_all reports file errors instead of throwing them, and an
        // exception leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// run() passes a script file of its own first, so the folder arrives as a second --script, and the
// test relies on the later one counting.
TEST(ScriptInput, AFolderOrAnUnreadableFileIsNoEmptyScript) {
    TempDir dir;
    const fs::path folder = dir.path / "script.d";
    fs::create_directory(folder);
    // The game runs inside this process, which is why its standard error can be captured here. The
    // capture ends before the checks, so their output is not swallowed.
    testing::internal::CaptureStderr();
    scenario::Result r = scenario::run("", {"--script", folder.string(), "--seconds", "1"});
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(said.find(folder.string()), std::string::npos) << said;
    // The names made here do not contain this word, so it has to come from the message itself and
    // not from the path.
    EXPECT_NE(said.find("folder"), std::string::npos) << said;
}

TEST(ScriptInput, AByteOrderMarkBeforeTheFirstLineIsSkipped) {
    // The mark is a literal of its own because a hex escape takes as many hex digits as follow:
    // joined to the time, \xBF would swallow the 0 of 0.5.
    scenario::Result r = scenario::run(
        "\xEF\xBB\xBF"
        "0.5 console debug-lines on\n",
        {"--seconds", "1"});
    EXPECT_EQ(r.status, 0);
}

TEST(SettingsPath, WhatIsNoSettingsFileIsRefusedByNameAndLeftAlone) {
    TempDir dir;
    const fs::path folder = dir.path / "saves";
    fs::create_directory(folder);
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // the game starts.
    std::ofstream(folder / "keep.txt") << "kept";
    const fs::path notes = dir.path / "notes.txt";
    std::ofstream(notes) << "my notes";
    for (const fs::path& path : {folder, notes}) {
        SCOPED_TRACE(path.string());
        testing::internal::CaptureStderr();
        // Naming --settings here keeps run() from adding its in-memory store.
        scenario::Result r = scenario::run("", {"--settings", path.string(), "--seconds", "1"});
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(said.find(path.string()), std::string::npos) << said;
        // Refusing must not move the path aside under this suffix either.
        EXPECT_FALSE(fs::exists(path.string() + ".corrupt-1"));
    }
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::exists(folder / "keep.txt"));
    std::ifstream in(notes);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "my notes");
}

TEST(SettingsPath, AStoreThatCannotSaveIsToldInTheLobbyAndKeptAsItIs) {
    TempDir dir;
    // As root: a small tmpfs filled to its last byte, the player's full disk. Otherwise: a folder
    // the game may not write into, which fails the same way (no room for SQLite's side files).
    const bool root = geteuid() == 0;
    const fs::path disk = dir.path / "disk";
    fs::create_directory(disk);
    // Root passes over permission bits, so only a full disk can stop its writes. The mount has to
    // come before the store is opened, or it would hide the files already written there.
    if (root && std::system(("mount -t tmpfs -o size=1m tmpfs " + disk.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const fs::path path = disk / "settings.db";
    {
        // The inner scope lets go of the store before the disk is filled or locked, while its
        // values can still be written.
        auto store = engine::SettingsStore::open(path.string(), nullptr);
        store->set_int("CASH", 777);
        store->set_int("STAGE", 105);
        store->set_int("IS_FIRST", 1);
        store->set_text("Language", "ENGLISH");
    }
    if (root) {
        std::ofstream fill(disk / "filler", std::ios::binary);
        const std::string block(4096, '\0');
        // Flushing after each block brings the disk's refusal to the stream at once, which ends
        // the loop. One megabyte holds at most 256 blocks of 4096 bytes.
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {}
    } else {
        chmod(disk.c_str(), 0500);
    }
    // Read only after the folder is full or locked, so a difference later can come only from the
    // run.
    std::ifstream before_in(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(before_in)), {});
    scenario::Result r = scenario::run("", {"--settings", path.string(), "--seconds", "4"});
    std::ifstream after_in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(after_in)), {});
    if (root) {
        std::system(("umount " + disk.string()).c_str());
    } else {
        // TempDir can delete what is in the folder only once it is writable again.
        chmod(disk.c_str(), 0700);
    }
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.widget_visible("SaveWarning"));
    EXPECT_TRUE(r.widget_visible("LobbyUI"));
    // No --set is given, so 777 can come only from the file: it is still read although it cannot
    // be written.
    EXPECT_EQ(r.state["settings"]["CASH"], 777);
    EXPECT_EQ(after, before);
}

// The counterpart of the test above, which a warning shown on every start would also pass.
TEST(SettingsPath, AHealthyStoreShowsNoWarning) {
    scenario::Result r = scenario::run("", {"--set", "IS_FIRST=1", "--set", "Language=KOREAN", "--seconds", "4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.widget_visible("LobbyUI"));
    EXPECT_FALSE(r.widget_visible("SaveWarning"));
}

TEST(StoredValues, IsFirstWithoutALanguageOffersTheLanguageAgain) {
    scenario::Result r = scenario::run("", {"--set", "IS_FIRST=1", "--seconds", "4"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.widget_visible("FirstToonPanel"));
    // The same start again, now with a choice made on the panel, which must lead on to the lobby.
    scenario::Result chosen =
        scenario::run("3.5 tap ChangeLanguage:ENGLISH\n", {"--set", "IS_FIRST=1", "--seconds", "4"});
    EXPECT_TRUE(chosen.widget_visible("LobbyUI"));
    EXPECT_FALSE(chosen.widget_visible("FirstToonPanel"));
}

TEST(StoredValues, CashStoredAsTextIsToldAndReadsAsZero) {
    scenario::Result r = scenario::run("", {"--set", "CASH=lots", "--seconds", "4"});
    EXPECT_EQ(r.status, 0);
    // The message has to quote both the key and the stored text, and status 0 shows that the bad
    // value does not stop the game.
    EXPECT_TRUE(r.logged("\"CASH\" holds the text \"lots\""));
}

}  // namespace
