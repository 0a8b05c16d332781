// Maps saved by Tiled: the test map, an infinite map, and a table of files it must refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/asset_error.hpp"
#include "engine/scene_object.hpp"
#include "engine/tile_map.hpp"
#include "engine/tiled_loader.hpp"
#include "engine/world.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Goes up from tests/engine to tests and then into data. The path starts from __FILE__ as the
// compiler was given it, so a relative source path makes the result depend on the working
// directory.
fs::path data_dir() { return fs::path(__FILE__).parent_path().parent_path() / "data"; }

// A scratch folder of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir() {
        // Non-null only while a test is running, so a TempDir has to be made inside a test body,
        // not as a global.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name keeps tests apart and the process id keeps parallel runs apart. Two
        // TempDir objects in one test would get the same folder, and the second would wipe the
        // first one's files.
        path_ =
            fs::temp_directory_path() / ("barn_tiled_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
        // Process ids get reused, so a folder left by a run that crashed may still be here;
        // clearing it first means each test starts empty.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    fs::path write(const std::string& name, const std::string& text) const {
        fs::path p = path_ / name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Binary mode keeps each \n as one byte on every platform. Writing
        // the same name again replaces the old content.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Changes only the first match, so a pattern that occurs several times, such as width="3", needs
// enough text around it to pick the right one. A missing pattern fails the test but still returns
// the text unchanged, and the size check on the next use keeps std::string::replace from throwing
// on npos.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// Line numbers matter in the cases below: the data rows are lines 6 and 7.
const std::string kGood =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<map version=\"1.10\" orientation=\"orthogonal\" width=\"3\" height=\"2\" tilewidth=\"64\" tileheight=\"64\" "
    "infinite=\"0\">\n"
    " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"64\" tileheight=\"64\" tilecount=\"2\" columns=\"2\"><image "
    "source=\"t.png\" width=\"128\" height=\"64\"/></tileset>\n"
    " <layer id=\"1\" name=\"L\" width=\"3\" height=\"2\">\n"
    "  <data encoding=\"csv\">\n"
    "1,0,2,\n"
    "0,1,0\n"
    "</data>\n"
    " </layer>\n"
    "</map>\n";

}  // namespace

TEST(TiledLoader, ReadsTheTestMap) {
    TiledMap map = load_tiled_map(data_dir() / "test_map.tmx");
    EXPECT_EQ(map.width, 8);
    EXPECT_EQ(map.height, 6);
    // ASSERT rather than EXPECT, because the lines below index the vector and must not run if it
    // is shorter.
    ASSERT_EQ(map.layers.size(), 3u);  // the group's layers come in file order
    EXPECT_EQ(map.layers[0].name, "Ground");
    EXPECT_EQ(map.layers[1].name, "Obstacles");
    EXPECT_EQ(map.layers[2].name, "Trees");

    // Row 0 of the file is the top row: the tree in row 0, column 2 is cell (2, 5).
    World w;
    TileMap& trees = w.create_object("Trees").add_component<TileMap>();
    // Layers are looked up by name, and each one goes into a TileMap of its own.
    map.fill("Trees", trees);
    EXPECT_EQ(trees.cell_bounds().size, (vec3i{8, 6, 1}));
    // With 6 rows, file row r becomes cell y = 6 - 1 - r, so row 0 gives y 5. Stops the test on
    // failure because the next lines dereference the tile.
    ASSERT_TRUE(trees.has_tile({2, 5, 0}));
    EXPECT_EQ(trees.get_tile({2, 5, 0})->sprite, "tree_big");  // the property wins over the image
    EXPECT_EQ(trees.get_tile({2, 5, 0})->kind, "Tree");        // Tiled 1.9's "class"
    EXPECT_TRUE(trees.has_tile({4, 3, 0}));
    // This is where the tree would land if the rows were not flipped.
    EXPECT_FALSE(trees.has_tile({2, 0, 0}));
    int count = 0;
    // Empty cells come back as null pointers, so only the placed tiles are counted. The total
    // catches stray tiles that the single-cell checks would miss.
    for (const Tile* t : trees.get_block(trees.cell_bounds())) count += t != nullptr;
    EXPECT_EQ(count, 2);

    TileMap& obstacles = w.create_object("Obstacles").add_component<TileMap>();
    map.fill("Obstacles", obstacles);
    EXPECT_EQ(obstacles.get_tile({0, 0, 0})->sprite, "fence_0");  // atlas tiles: image stem and number
    EXPECT_EQ(obstacles.get_tile({1, 0, 0})->kind, "Fence");
    EXPECT_EQ(obstacles.get_tile({7, 0, 0})->sprite, "rock");  // a mirrored tile is still the rock
    EXPECT_EQ(obstacles.get_tile({7, 0, 0})->kind, "Rock");

    TileMap& ground = w.create_object("Ground").add_component<TileMap>();
    map.fill("Ground", ground);
    EXPECT_EQ(ground.get_tile({5, 2, 0})->sprite, "grass");

    const TiledObjectGroup* spots = map.object_group("TrackSpots");
    ASSERT_NE(spots, nullptr);
    ASSERT_EQ(spots->objects.size(), 2u);
    EXPECT_EQ(spots->objects[0].name, "spot0");
    // Object positions are in cells with y up, like the tiles, and keep their fractions: .5 is the
    // middle of a cell.
    EXPECT_EQ(spots->objects[0].position, (vec2{1.5f, 4.5f}));
    EXPECT_TRUE(spots->objects[0].is_point);
    EXPECT_EQ(spots->objects[0].property("start"), "true");
    EXPECT_EQ(spots->objects[1].property("start", "no"), "no");
    EXPECT_EQ(spots->objects[1].position, (vec2{6.5f, 1.5f}));
    const TiledObject* goal = map.object_group("Goal")->find("Goal");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->type, "Door");
    EXPECT_EQ(goal->position, (vec2{7, 1}));
    EXPECT_EQ(goal->size, (vec2{1, 1}));

    // Asking for a layer name the map lacks is an error, not an empty fill.
    EXPECT_THROW(map.fill("Roads", ground), AssetError);
}

TEST(TiledLoader, ReadsInfiniteMapChunks) {
    TempDir dir;
    // The first chunk puts tile 1 at column -2, row 0; the second puts it at column 1, row -1. The
    // chunks touch only at a corner, so the bounds must be joined from both, and the layer's own
    // width and height of 2 do not describe them.
    fs::path p = dir.write(
        "inf.tmx",
        "<?xml version=\"1.0\"?>\n"
        "<map orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"32\" tileheight=\"32\" "
        "infinite=\"1\">\n"
        " <tileset firstgid=\"1\" name=\"t\" tilecount=\"1\" columns=\"1\"><image source=\"a.png\"/></tileset>\n"
        " <layer name=\"L\" width=\"2\" height=\"2\"><data encoding=\"csv\">\n"
        "  <chunk x=\"-2\" y=\"0\" width=\"2\" height=\"1\">\n1,0\n</chunk>\n"
        "  <chunk x=\"0\" y=\"-1\" width=\"2\" height=\"1\">\n0,1\n</chunk>\n"
        " </data></layer>\n"
        " <objectgroup name=\"O\"><object name=\"p\" x=\"16\" y=\"48\"><point/></object></objectgroup>\n"
        "</map>\n");
    TiledMap map = load_tiled_map(p);
    const TiledTileLayer* l = map.layer("L");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->bounds.position, (vec3i{-2, -1, 0}));  // file rows -1 and 0 are cells y 0 and -1
    // Columns run from -2 to 1 and cell rows from -1 to 0, which gives 4 x 2.
    EXPECT_EQ(l->bounds.size, (vec3i{4, 2, 1}));
    // Tile number 1 in the file reads back as 0, and the file's 0, an empty cell, as -1.
    EXPECT_EQ(l->tile_at({-2, -1, 0}), 0);
    EXPECT_EQ(l->tile_at({1, 0, 0}), 0);
    EXPECT_EQ(l->tile_at({-1, -1, 0}), -1);
    // Pixels are divided by the tile size of 32: 16 / 32 = 0.5 and 48 / 32 = 1.5. An infinite map
    // has no height to measure from, so y is simply negated.
    EXPECT_EQ(map.object_group("O")->objects[0].position, (vec2{0.5f, -1.5f}));
}

TEST(TiledLoader, RefusesWhatItCannotReadNamingFileLineAndExpectation) {
    TempDir dir;
    // Must match the tile set line of kGood character for character, or replaced() finds nothing.
    // It leaves out the newline, so swapping it keeps the later line numbers.
    const std::string tileset_line =
        " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"64\" tileheight=\"64\" tilecount=\"2\" columns=\"2\"><image "
        "source=\"t.png\" width=\"128\" height=\"64\"/></tileset>";
    std::string deep_open, deep_close;
    for (int i = 0; i < 70; ++i) deep_open += "<group>", deep_close += "</group>";
    // Each case breaks kGood in one respect, so the intended check is the one that fires. The huge
    // layer therefore enlarges the map as well, or the size mismatch would be reported first. In
    // the far chunks case, 2147483600 + 100 passes the int maximum of 2147483647.
    struct Case {
        const char* what;
        std::string text;
        std::string expected_where;  // "file:line:"
        std::string expected_what;
    } cases[] = {
        {"base64 data", replaced(kGood, "encoding=\"csv\"", "encoding=\"base64\""),
         "bad.tmx:5:", "\"base64\" encoding (expected CSV"},
        {"compressed data", replaced(kGood, "encoding=\"csv\"", "encoding=\"base64\" compression=\"zlib\""),
         "bad.tmx:5:", "compressed tile data"},
        {"missing tile set", replaced(kGood, tileset_line, " <tileset firstgid=\"1\" source=\"missing.tsx\"/>"),
         "bad.tmx:3:", "tile set \"missing.tsx\" not found"},
        {"bad number", replaced(kGood, "1,0,2,", "1,x,2,"), "bad.tmx:6:", "bad tile number \"x\""},
        {"short row", replaced(kGood, "0,1,0\n", "0,1\n"), "bad.tmx:7:", "expected 3 tiles in this row, found 2"},
        {"long row", replaced(kGood, "1,0,2,", "1,0,2,2,"), "bad.tmx:6:", "expected 3 tiles in this row, found 4"},
        {"missing row", replaced(kGood, "1,0,2,\n0,1,0\n", "1,0,2\n"),
         "bad.tmx:5:", "expected 2 rows of tiles, found 1"},
        {"extra row", replaced(kGood, "0,1,0\n", "0,1,0,\n1,1,1\n"),
         "bad.tmx:8:", "expected 2 rows of tiles, found more"},
        {"tile of no tile set", replaced(kGood, "0,1,0", "0,1,9"), "bad.tmx:7:", "tile number 9 is in no tile set"},
        {"bad attribute",
         replaced(kGood, "width=\"3\" height=\"2\" tilewidth", "width=\"three\" height=\"2\" tilewidth"),
         "bad.tmx:2:", "attribute \"width\" of <map>: expected a whole number, found \"three\""},
        {"layer of another size", replaced(kGood, "name=\"L\" width=\"3\"", "name=\"L\" width=\"4\""),
         "bad.tmx:4:", "is 4 x 2 (expected the map's 3 x 2)"},
        {"not orthogonal", replaced(kGood, "orthogonal", "isometric"),
         "bad.tmx:2:", "orientation \"isometric\" (expected \"orthogonal\")"},
        {"broken XML", replaced(kGood, " </layer>\n", ""), "bad.tmx:", "broken XML"},
        {"not a map", "<?xml version=\"1.0\"?>\n<tileset/>\n", "bad.tmx:1:", "expected a <map> element"},
        {"no tile size", replaced(kGood, "tilewidth=\"64\" tileheight=\"64\" infinite", "tileheight=\"64\" infinite"),
         "bad.tmx:2:", "<map> has no attribute \"tilewidth\""},
        // Numbers that would ask for gigabytes, overflow or put NaN into the world.
        {"huge layer",
         replaced(replaced(kGood, "width=\"3\" height=\"2\" tilewidth", "width=\"99999\" height=\"99999\" tilewidth"),
                  "name=\"L\" width=\"3\" height=\"2\"", "name=\"L\" width=\"99999\" height=\"99999\""),
         "bad.tmx:4:", "more than 4194304 cells"},
        {"huge tile set", replaced(kGood, "tilecount=\"2\"", "tilecount=\"2000000000\""),
         "bad.tmx:3:", "more than 65536 tiles"},
        {"tile id at the end of int", replaced(kGood, "</tileset>", "<tile id=\"2147483647\"/></tileset>"),
         "bad.tmx:3:", "attribute \"id\" of <tile>: expected a number from 0 to 65535"},
        {"tile set path too long for the system",
         replaced(kGood, tileset_line, " <tileset firstgid=\"1\" source=\"" + std::string(5000, 'n') + ".tsx\"/>"),
         "bad.tmx:3:", "not found"},
        {"tile set path of a folder", replaced(kGood, tileset_line, " <tileset firstgid=\"1\" source=\".\"/>"),
         "bad.tmx:3:", "tile set \".\" not found"},
        {"object at NaN",
         replaced(kGood, " </layer>\n",
                  " </layer>\n <objectgroup name=\"O\"><object x=\"nan\" y=\"1\"/></objectgroup>\n"),
         "bad.tmx:10:", "attribute \"x\" of <object>: expected a number, found \"nan\""},
        {"far chunks",
         replaced(replaced(kGood, "infinite=\"0\"", "infinite=\"1\""), "1,0,2,\n0,1,0\n",
                  "<chunk x=\"2147483600\" y=\"0\" width=\"100\" height=\"1\">0</chunk>"),
         "bad.tmx:6:", "a <chunk> beyond"},
        {"groups nested too deep",
         replaced(replaced(kGood, " <layer", " " + deep_open + "<layer"), " </layer>\n",
                  " </layer>" + deep_close + "\n"),
         "bad.tmx:4:", "layer groups nested more than 64 deep"},
    };
    for (const Case& c : cases) {
        // Every case writes the same file name, so this label is what tells which one failed.
        SCOPED_TRACE(c.what);
        fs::path p = dir.write("bad.tmx", c.text);
        try {
            load_tiled_map(p);
            // Reached only if the load returned normally. It records the failure without leaving
            // the loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const AssetError& e) {
            std::string msg = e.what();
            // Both parts are searched for as substrings, so the folder in front of the file name
            // and the rest of the wording are free to vary.
            EXPECT_NE(msg.find(c.expected_where), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.expected_what), std::string::npos) << msg;
        }
    }
}

TEST(TiledLoader, ErrorsInsideAnExternalTileSetNameThatFile) {
    TempDir dir;
    dir.write("bad.tsx",
              "<?xml version=\"1.0\"?>\n<tileset name=\"t\" tilecount=\"1\" columns=\"0\">\n <tile "
              "id=\"one\"/>\n</tileset>\n");
    fs::path map = dir.write("m.tmx", replaced(kGood, "<tileset firstgid=\"1\" name=\"t\"",
                                               "<tileset firstgid=\"1\" source=\"bad.tsx\" name=\"t\""));
    try {
        load_tiled_map(map);
        ADD_FAILURE() << "no error";
    } catch (const AssetError& e) {
        std::string msg = e.what();
        EXPECT_NE(msg.find("bad.tsx:3:"), std::string::npos) << msg;
        EXPECT_NE(msg.find("attribute \"id\" of <tile>: expected a whole number"), std::string::npos) << msg;
    }
    // This name was never written: a missing map must raise the same error type as a malformed
    // one.
    EXPECT_THROW(load_tiled_map(dir.path() / "none.tmx"), AssetError);
}
