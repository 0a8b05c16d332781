// The English table: loading it, its faults, the labels that use it, and the shipped table.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "engine/scene_object.hpp"
#include "engine/widgets.hpp"
#include "game/game_rig.hpp"
#include "shell/LocalizationManager.hpp"
#include "shell/LocalizedText.hpp"

namespace {

using shell_test::ShellWorld;
using test_support::TempAssets;

// A world with one localization manager and the raw folder of `assets`.
struct LocalWorld {
    // Declared before the world and so destroyed after it: the folder outlives whatever in the
    // world may still read from it.
    TempAssets assets;
    ShellWorld w;
    // Borrowed: the component belongs to the MainUI object in the world.
    LocalizationManager* manager = nullptr;
    LocalWorld() {
        w.use_assets({assets.root()});
        manager = &w.world.create_object("MainUI").add_component<LocalizationManager>();
    }
    // Builds a label whose text plays the scene's Korean and ties it to a key through
    // LocalizedText. The object is named after the key, so two labels with one key share a name;
    // callers keep the reference instead of searching by name. The text is looked at after a frame
    // has run, since that is when the label takes its translation.
    engine::Label& label(const std::string& key, const std::string& text) {
        engine::SceneObject& o = w.world.create_object("Label_" + key);
        auto& l = o.add_component<engine::Label>();
        l.text = text;
        o.add_component<LocalizedText>(key);
        return l;
    }
};

// Each row gets a fresh world, so the log searched at the end holds that row's lines alone. One
// bad item empties the whole table, even when an earlier item was good, while a repeated key costs
// just the repeat.
TEST(Localization, LoadsTheTableAndSurvivesBrokenFiles) {
    const std::string three = R"({"items":[{"key":"a","value":"A"},{"key":"b","value":"B"},{"key":"c","value":"C"}]})";
    struct Case {
        const char* name;
        std::optional<std::string> file;  // none: no file at all
        size_t entries;
        // A fragment: the search accepts it anywhere in a line.
        std::string logLine;
        bool isError;
    } cases[] = {
        {"three items", three, 3, "Data loaded. Dictionary containts :3 entries", false},
        {"missing file", std::nullopt, 0, "Cannot find file", true},
        {"not JSON", std::string("{\"items\": [ oops"), 0, "localizedText_en.txt: not valid JSON", true},
        {"no items", std::string(R"({"entries":[]})"), 0, "\"items\"", true},
        {"item without a value", std::string(R"({"items":[{"key":"a","value":"A"},{"key":"b"}]})"), 0, "items[1]",
         true},
        {"repeated key keeps the first", std::string(R"({"items":[{"key":"a","value":"1"},{"key":"a","value":"2"}]})"),
         1, "\"a\" occurs twice", true},
    };
    for (const auto& c : cases) {
        LocalWorld lw;
        if (c.file) lw.assets.write("raw/localizedText_en.txt", *c.file);
        lw.manager->LoadLocalizedText("localizedText_en");
        // Ready means that a load was tried, not that it worked: the rows with a missing or broken
        // file expect it too.
        EXPECT_TRUE(lw.manager->GetIsReady()) << c.name;
        // Has to end the test on failure, because the next line dereferences the optional.
        ASSERT_TRUE(lw.manager->localizedText.has_value()) << c.name;
        EXPECT_EQ(lw.manager->localizedText->size(), c.entries) << c.name;
        // Text and level must match on the same line; the right words at the wrong level leave
        // this false.
        bool found = false;
        for (auto& line : lw.w.world.log().captured())
            if (line.text.find(c.logLine) != std::string::npos)
                found = found || (line.level == engine::Log::Level::error) == c.isError;
        EXPECT_TRUE(found) << c.name << ": no log line with " << c.logLine;
        // The entry count picks the expected lookup: three entries give A, one entry is the
        // repeated key whose first value 1 wins, and an empty table gives the placeholder text.
        std::string a = c.entries == 1 ? "1" : c.entries == 0 ? "Localized text not found" : "A";
        EXPECT_EQ(lw.manager->GetLocalizedValue("a"), a) << c.name;
    }
}

// Two inputs decide: the stored language and whether a table is loaded. The exact text KOREAN or a
// missing table keeps the scene's text; in the other rows the table answers, with its placeholder
// for an unknown key.
TEST(Localization, LabelsTakeEnglishOnceUnlessKorean) {
    struct Case {
        const char* name;
        std::optional<std::string> language;
        bool loadTable;
        std::string key;
        std::string shows;
    } cases[] = {
        {"Korean keeps the scene text", "KOREAN", true, "hello", "안녕"},
        {"English takes the table", "ENGLISH", true, "hello", "Hello"},
        {"no language yet, table loaded", std::nullopt, true, "hello", "Hello"},
        {"no table yet keeps the scene text", std::nullopt, false, "hello", "안녕"},
        {"a key not in the table", "ENGLISH", true, "bye", "Localized text not found"},
        {"exact case: korean is not KOREAN", "korean", true, "hello", "Hello"},
    };
    for (const auto& c : cases) {
        LocalWorld lw;
        lw.assets.write("raw/localizedText_en.txt", R"({"items":[{"key":"hello","value":"Hello"}]})");
        // Nothing is written for a row without a language, so the label meets a store that lacks
        // the setting, not one that holds an empty text.
        if (c.language) lw.w.store().set_text("Language", *c.language);
        if (c.loadTable) lw.manager->LoadLocalizedText("localizedText_en");
        // Built after the load, so the label's first frame already finds the table in the rows
        // that load one.
        engine::Label& label = lw.label(c.key, "안녕");
        lw.w.frame();
        EXPECT_EQ(label.text, c.shows) << c.name;
    }
}

// Two equal labels differ in when they are first shown. The early one spends its single chance in
// the first frame, before there is a language or a table; the hidden one gets its chance once both
// exist.
TEST(Localization, LabelIsLocalizedOnItsFirstShowOnly) {
    LocalWorld lw;
    lw.assets.write("raw/localizedText_en.txt", R"({"items":[{"key":"hello","value":"Hello"}]})");
    engine::Label& early = lw.label("hello", "안녕");
    engine::Label& hidden = lw.label("hello", "안녕");
    // Must come before the first frame, or this label would spend its first show there as well.
    hidden.object().set_active(false);
    lw.w.frame();  // no language, no table: both keep Korean
    lw.w.store().set_text("Language", "ENGLISH");
    lw.manager->LoadLocalizedText("localizedText_en");
    hidden.object().set_active(true);
    lw.w.run(0.1);
    EXPECT_EQ(early.text, "안녕");  // already shown: not updated when the language changes
    EXPECT_EQ(hidden.text, "Hello");
}

// The fixture's manager came first and keeps the static instance. The later one takes its whole
// object with it, not just the component, and the removal is looked for after a frame.
TEST(Localization, SecondManagerRemovesItsOwnObject) {
    LocalWorld lw;
    auto& second = lw.w.world.create_object("MainUI2").add_component<LocalizationManager>();
    (void)second;
    lw.w.frame();
    EXPECT_EQ(LocalizationManager::instance, lw.manager);
    EXPECT_EQ(lw.w.world.find("MainUI2"), nullptr);
    EXPECT_NE(lw.w.world.find("MainUI"), nullptr);
}

// Hangul syllables (U+AC00 to U+D7A3) anywhere in UTF-8 text.
bool HasHangul(const std::string& s) {
    // A syllable takes three bytes. Adding to i rather than subtracting from the unsigned size
    // keeps the bound right for texts shorter than that, where size minus 2 would wrap round.
    for (size_t i = 0; i + 2 < s.size(); ++i) {
        auto b = [&](size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(s[i + k])); };
        // 1110 in the upper half marks the first byte of a three-byte character. Continuation
        // bytes begin with 10, so stepping byte by byte never takes the middle of a character for
        // its start.
        if ((b(0) & 0xF0) != 0xE0) continue;
        // Joins 4, 6 and 6 payload bits. The bytes EC 95 88 give C000 + 540 + 8 = C548, the
        // syllable 안.
        unsigned cp = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
        if (cp >= 0xAC00 && cp <= 0xD7A3) return true;
    }
    return false;
}

// Digits and punctuation are no words, so a label such as "05 : 00" passes without a key.
bool HasWords(const std::string& s) {
    for (char c : s)
        if (std::isalpha(static_cast<unsigned char>(c))) return true;
    return HasHangul(s);
}

// Every label of every scene that shows words carries a key of the shipped table and a Korean text;
// only the language chooser, shown before any language, speaks both without a key, and the
// settings page's language buttons name each language in itself, whichever is chosen. The table is
// loaded before the stage is built, as it is for an English player.
TEST(Localization, ShippedTableCoversEveryLabelOfEveryScene) {
    ShellWorld w;
    w.use_assets({BARN_ASSET_DIR, BARN_BUILD_ASSET_DIR});
    // Stores Korean as the language, so the labels keep the scene's own text although the English
    // table is loaded, and the Hangul check below has something to find.
    shell_test::returning_player(w.store());
    w.boot();
    auto* manager = LocalizationManager::instance;
    ASSERT_NE(manager, nullptr);
    manager->LoadLocalizedText("localizedText_en");
    ASSERT_FALSE(w.logged("Cannot find file"));
    ASSERT_TRUE(manager->localizedText.has_value());
    // Gathered over the three scenes and checked after the loop, as a key may be used in just one
    // of them.
    std::set<std::string> keys;
    for (const char* scene : {"Title", "Loading", "InGame"}) {
        w.world.switch_scene_now(scene);  // the front end stays, the scene is new
        ASSERT_EQ(w.world.scenes().active_name(), scene);
        std::vector<engine::Label*> labels;
        for (auto& root : w.world.roots()) root->get_components_in_children(labels, true);
        for (auto* label : labels) {
            const std::string path = label->object().path();
            // A label with a key needs both languages. One without a key may show no words, unless
            // it is in world space, under FirstToonPanel or under a ChangeLanguage button.
            if (auto* localized = label->object().get_component<LocalizedText>()) {
                keys.insert(localized->key);
                EXPECT_TRUE(manager->localizedText->count(localized->key))
                    << path << ": no English text for the key " << localized->key;
                EXPECT_TRUE(HasHangul(label->text)) << path << ": no Korean text for " << localized->key;
            } else if (!label->world_space && path.find("FirstToonPanel") == std::string::npos &&
                       path.find("/ChangeLanguage:") == std::string::npos) {
                EXPECT_FALSE(HasWords(label->text)) << path << " shows \"" << label->text << "\" without a key";
            }
        }
    }
    // Keeps the loop below from passing on an empty list of pages.
    EXPECT_GE(w.ctr().TutorialPageList.size(), 4u);
    // Key numbers start at 1: four pages need tutorial_1 to tutorial_4.
    for (size_t i = 1; i <= w.ctr().TutorialPageList.size(); ++i)
        EXPECT_TRUE(keys.count("tutorial_" + std::to_string(i))) << "tutorial page " << i << " has no caption";
    // Spot checks that the walk really reached these labels; a walk that found too few would
    // otherwise pass unnoticed.
    for (const char* key : {"loading_text", "lobby_start", "ingame_buy_key", "ingame_spin", "ingame_time_title"})
        EXPECT_TRUE(keys.count(key)) << key;
}

}  // namespace
