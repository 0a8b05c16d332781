// The stage-table reader and the stage table it reads at start-up.
#include <gtest/gtest.h>

#include "engine/asset_error.hpp"
#include "game/game_rig.hpp"
#include "shell/CSVReader.hpp"

namespace {

using Row = CSVReader::Row;
using Value = CSVReader::Value;

// The text goes to the parser as it stands, and rows is the complete expected result, so an extra
// row or column fails as much as a missing one.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<Row> rows;
};

TEST(CSVReader, ParsesFieldsAndLines) {
    // Two of the denser cases, traced. In x",y,"z,w the first quote opens and the second closes,
    // so the commas around y stay in the field and only the one after z splits. In the line break
    // case, CR LF, LF CR, CR and LF end the lines A, 1, 2 and 3, which leaves four rows and no
    // empty one between them.
    const std::vector<ParseCase> cases = {
        {"only the header", "A,B", {}},
        {"header and a line break", "A,B\n", {}},
        {"trailing line break adds no row", "A,B\n1,2\n", {{{"A", 1}, {"B", 2}}}},
        {"quoted comma stays in its field", "A,B\n\"a,b\",x", {{{"A", std::string("a,b")}, {"B", std::string("x")}}}},
        {"<c> is a comma", "A\na<c>b", {{{"A", std::string("a,b")}}}},
        {"<br> is a line feed", "A\nx<br>y", {{{"A", std::string("x\ny")}}}},
        {"backslashes go", "A\na\\b\\", {{{"A", std::string("ab")}}}},
        {"number kinds",
         "A,B,C,D,E\n007,1.5,abc, -12 ,1e3",
         {{{"A", 7}, {"B", 1.5f}, {"C", std::string("abc")}, {"D", -12}, {"E", 1000.0f}}}},
        {"beyond 32 bits reads as a float", "A\n2147483648", {{{"A", 2147483648.0f}}}},
        {"a row with an empty first field is skipped", "A,B\n,5\n1,2", {{{"A", 1}, {"B", 2}}}},
        {"headers are not trimmed", "\"STAGE\", WolfCount\n1,2", {{{"\"STAGE\"", 1}, {" WolfCount", 2}}}},
        {"short rows miss columns, long rows drop values", "A,B\n1\n2,3,4", {{{"A", 1}}, {{"A", 2}, {"B", 3}}}},
        {"a repeated column keeps the later value", "A,A\n1,2", {{{"A", 2}}}},
        {"CR LF, LF CR and CR each break once", "A\r\n1\n\r2\r3\n4", {{{"A", 1}}, {{"A", 2}}, {{"A", 3}}, {{"A", 4}}}},
        {"a quoted empty field keeps its row", "A,B\n\"\",1", {{{"A", std::string()}, {"B", 1}}}},
        {"a comma splits only outside quotes",
         "A,B\nx\",y,\"z,w",
         {{{"A", std::string("x\",y,\"z")}, {"B", std::string("w")}}}},
        // Long lines read in one pass: the regex engine overflowed the stack or took minutes on these.
        {"a number of 100000 digits stays text", "A\n" + std::string(100000, '1'), {{{"A", std::string(100000, '1')}}}},
        {"a line of 20000 commas", "A,B\n1" + std::string(20000, ','), {{{"A", 1}, {"B", std::string()}}}},
    };
    for (const auto& c : cases) EXPECT_EQ(CSVReader::Parse(c.text), c.rows) << c.name;
}

TEST(CSVReader, ReportsTheFileLineOfEachRow) {
    std::vector<int> lines;
    auto rows = CSVReader::Parse("A\n1\n\n,x\n2\n", &lines);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(lines, (std::vector<int>{2, 5}));
}

// Boots the front end on a stage table of our own.
std::string BootWithTable(const std::string& table, shell_test::ShellWorld& w, test_support::TempAssets& assets) {
    // An empty table leaves the file unwritten, which is how the missing file case is made.
    if (!table.empty()) assets.write("resources/CSV/MapCsv.csv", table);
    // The asset root has to be set before boot, because the table is read during start-up. The
    // caller owns both objects and must keep the folder alive as long as the world.
    w.use_assets({assets.root()});
    try {
        // Only an AssetError becomes a returned message; another exception passes through and
        // fails the test. An empty return value means that start-up went through.
        w.boot();
    } catch (const engine::AssetError& e) { return e.what(); }
    return {};
}

TEST(StageTable, FaultyTableStopsStartUpNamingLineAndColumn) {
    // The header is valid and shared, so those cases have their fault in the rows alone.
    const std::string header = "STAGE,WolfCount,BirdCount,Dash,UltraWave\n";
    struct Case {
        const char* name;
        std::string table;
        std::vector<std::string> message;  // parts the message must name
    } cases[] = {
        {"missing column", "STAGE,WolfCount,BirdCount,UltraWave\n101,1,0,0\n", {"line 2", "\"Dash\""}},
        {"short row", header + "101,1,0,0,0\n102,1,0\n", {"line 3", "\"Dash\""}},
        {"unreadable number", header + "101,1,0,0,0\n102,two,0,0,0\n", {"line 3", "\"WolfCount\"", "whole number"}},
        {"unreadable truth value", header + "101,1,0,maybe,0\n", {"line 2", "\"Dash\"", "true, false"}},
        {"duplicate stage",
         header + "101,1,0,0,0\n102,1,0,0,0\n102,2,0,0,0\n",
         {"line 4", "\"STAGE\"", "102", "line 3"}},
        {"no first stage", header + "102,1,0,0,0\n", {"101"}},
        {"quoted header", "\"STAGE\",WolfCount,BirdCount,Dash,UltraWave\n101,1,0,0,0\n", {"line 2", "\"STAGE\""}},
        {"missing file", "", {"CSV/MapCsv"}},
    };
    // Each case gets a new folder and a new world, so no table or half-finished start-up carries
    // over to the next.
    for (const auto& c : cases) {
        test_support::TempAssets assets;
        shell_test::ShellWorld w;
        std::string message = BootWithTable(c.table, w, assets);
        ASSERT_FALSE(message.empty()) << c.name << ": start-up went on";
        for (const auto& part : c.message)
            EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
    }
}

TEST(StageTable, ReadsNumbersAndTruthValuesInTheirForms) {
    test_support::TempAssets assets;
    shell_test::ShellWorld w;
    // The extra Note column comes first, so the fields must be found by their header names and not
    // by position. In the second row 102.0 is accepted as a stage, 2 counts as true and 0.0 as
    // false.
    std::string message = BootWithTable(
        "Note,STAGE,WolfCount,BirdCount,Dash,UltraWave\n"
        "x,101,1.5,2.5,TRUE,false\n"
        "y,102.0,3,0,2,0.0\n"
        "z,103,-0.5,1,False,True\n",
        w, assets);
    ASSERT_EQ(message, "");
    const auto& t = w.ctr().MapCSVInfos;
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t.at(101), MapInformation(2, 2, true, false));  // halves round to the even neighbour
    EXPECT_EQ(t.at(102), MapInformation(3, 0, true, false));
    // The -0.5 wolves round to 0, the even neighbour, just as 1.5 and 2.5 both became 2 in the
    // first row.
    EXPECT_EQ(t.at(103), MapInformation(0, 1, false, true));
}

TEST(StageTable, ShippedTableRisesOverStages101To110) {
    shell_test::ShellWorld w;
    // Stored before boot, which takes the stage to play from it. The last check of the test
    // expects the record of this stage.
    w.store().set_int("STAGE", 105);
    w.boot();
    const auto& t = w.ctr().MapCSVInfos;
    std::vector<int> stages;
    for (auto& [stage, info] : t) stages.push_back(stage);
    // The list fixes the order as well as the contents, and the loop below needs ascending stages
    // to compare each with the one before.
    EXPECT_EQ(stages, (std::vector<int>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110}));

    // Zero means not seen yet, which cannot clash with a real stage because the numbers begin at
    // 101.
    int firstBird = 0, firstDash = 0, firstWave = 0, wolves = 0;
    for (auto& [stage, info] : t) {
        EXPECT_GE(info.WolfCount, wolves) << "stage " << stage << " has fewer wolves than the one before";
        wolves = info.WolfCount;
        if (info.BirdCount > 0 && !firstBird) firstBird = stage;
        if (info.isDash && !firstDash) firstDash = stage;
        if (info.isUltrawave && !firstWave) firstWave = stage;
        // The check starts at the stage that introduces the dash, where it holds trivially, and
        // from then on catches a stage that drops it. The wave is handled the same way.
        if (firstDash) { EXPECT_TRUE(info.isDash) << "stage " << stage << " loses the dash again"; }
        if (firstWave) { EXPECT_TRUE(info.isUltrawave) << "stage " << stage << " loses the wave again"; }
    }
    EXPECT_GT(t.at(110).WolfCount, t.at(101).WolfCount);
    EXPECT_TRUE(firstBird && firstBird <= 103);
    // The first two terms demand that both abilities appear at all; without them a table lacking
    // the dash would pass with 0 below the first wave stage.
    EXPECT_TRUE(firstDash && firstWave && firstDash < firstWave);
    auto record = w.ctr().GetMapData();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, t.at(105));
}

}  // namespace
