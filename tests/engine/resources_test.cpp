// The resource store: resources by path without extension, and the clips of a folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/asset_error.hpp"
#include "engine/audio.hpp"
#include "engine/resources.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Builds a small tree of resource files under two roots in a temporary folder, then reads it back
// through the store, as text by path and as the clips of a folder. Each test writes its files
// first and makes a store afterwards; the stream here is a temporary, closed at the end of its
// statement, so a file is complete before anything reads it. The source root is listed before the
// build root, and the tests put the same resource in both to see which is taken.
void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// A mono 16-bit PCM WAV of `seconds` of silence at 8 kHz.
std::string wav(double seconds) {
    // Copies the integer's bytes as they lie in memory, which gives the little-endian fields of a
    // WAV only on a little-endian host.
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char*>(&v), 2); };
    // 8000 samples of 2 bytes make 16000 bytes a second, so half a second gives 8000 data bytes
    // and a RIFF size of 8036; the 36 counts the header bytes after that size field.
    uint32_t data = static_cast<uint32_t>(seconds * 16000);
    return "RIFF" + u32(36 + data) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(8000) + u32(16000) + u16(2) +
           u16(16) + "data" + u32(data) + std::string(data, '\0');
}

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's files.
        base = fs::temp_directory_path() / ("barn_resources_" + std::to_string(::getpid()));
        fs::remove_all(base);
        source = base / "source";
        build = base / "build";
    }
    void TearDown() override { fs::remove_all(base); }
    Resources store() const { return Resources({source.string(), build.string()}); }
    fs::path base, source, build;
};

TEST_F(ResourcesTest, AResourceIsFoundByItsPathWithAnyExtensionInTheFirstRootThatHasIt) {
    write(source / "resources/CSV/MapCsv.csv", "STAGE\n101\n");
    write(source / "resources/CSV/MapCsvOld.csv", "old");
    // A folder with the same stem must not be taken for the resource, nor may MapCsvOld, which
    // only begins with the name.
    write(source / "resources/CSV/MapCsv.d/inner.txt", "a folder of that name");
    write(build / "resources/CSV/MapCsv.txt", "the build tree's copy");
    write(build / "resources/Text/notes.md", "only in the build tree");
    write(build / "resources/Text/bare", "no extension");
    struct Case {
        const char* path;
        const char* text;  // nullptr: not found
    };
    const Case cases[] = {
        {"CSV/MapCsv", "STAGE\n101\n"}, {"Text/notes", "only in the build tree"},
        {"Text/bare", "no extension"},  {"CSV/Map", nullptr},
        {"CSV/Missing", nullptr},       {"Nowhere/MapCsv", nullptr},
    };
    Resources r = store();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.text) {
            EXPECT_EQ(r.load_text(c.path), c.text);
            continue;
        }
        EXPECT_FALSE(r.find_resource(c.path));
        try {
            r.load_text(c.path);
            ADD_FAILURE() << "no error for a missing resource";
        } catch (const AssetError& e) { EXPECT_NE(std::string(e.what()).find(c.path), std::string::npos) << e.what(); }
    }
}

TEST_F(ResourcesTest, TheClipsOfAFolderComeOnceEachByNameWithTheirLength) {
    // lv2 is written before lv1, so the sorted names expected below do not simply follow the order
    // of writing.
    write(source / "resources/Audio/House/lv2.wav", wav(0.5));
    write(source / "resources/Audio/House/lv1.wav", wav(1));
    write(source / "resources/Audio/House/readme.txt", "not a clip");
    write(build / "resources/Audio/House/lv1.wav", wav(2));  // the same clip, generated again
    write(build / "resources/Audio/House/lv3.wav", wav(0.25));
    SilentAudio audio;
    auto clips = store().load_clips("Audio/House", audio);
    std::vector<std::string> names;
    for (auto& c : clips) names.push_back(c->name);
    EXPECT_EQ(names, (std::vector<std::string>{"lv1", "lv2", "lv3"}));
    // Stops the test here on a wrong count, before the indexing below could run past the end.
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_DOUBLE_EQ(clips[0]->length, 1.0) << "the first root's copy wins";
    EXPECT_DOUBLE_EQ(clips[2]->length, 0.25);

    // The valid clips beside it do not save the load: one broken file makes the whole call throw,
    // with its file name in the message.
    write(build / "resources/Audio/House/lv4.wav", "RIFF but not really");
    try {
        store().load_clips("Audio/House", audio);
        ADD_FAILURE() << "no error for a broken clip";
    } catch (const AssetError& e) { EXPECT_NE(std::string(e.what()).find("lv4.wav"), std::string::npos) << e.what(); }
}

}  // namespace
}  // namespace engine
