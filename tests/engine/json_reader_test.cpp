// The asset files' value reader: what each kind of value accepts, and that every complaint names
// the file, the full key and what was expected.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/asset_error.hpp"
#include "engine/json_reader.hpp"

namespace engine {
namespace {

using nlohmann::json;

// Reads a parsed document through JsonReader and checks the typed values that come back, then
// feeds wrong values to the same accessors and compares the text of the AssetError they throw. A
// reader carries the key path it stands at, and sub() steps into a nested object and extends that
// path. The good values come from this constant; the bad cases parse a small document of their
// own.
const json kDoc = json::parse(R"({
  "wolf": {
    "speed": 2.5, "health": 3, "shy": false, "sprite": "wolf_lv1",
    "size": [0.9, 1.1], "tint": [1, 0.5, 0, 1], "pays": [300, 500, 1000],
    "names": ["a", "b"],
    "agent": {"radius": 0.4}
  }
})");

TEST(JsonReader, ReadsEachKindOfValueUnderItsKey) {
    // The top reader has an empty key, so the path below it is "wolf" with no leading dot; the
    // next level down joins with one, as in "wolf.agent".
    const JsonReader top(kDoc, "", "t.json");
    const JsonReader wolf = top.sub("wolf");
    EXPECT_EQ(wolf.key(), "wolf");
    EXPECT_EQ(wolf.sub("agent").key(), "wolf.agent");
    // The second argument is the least value accepted, here 0 for the speed and 1 for the health.
    EXPECT_FLOAT_EQ(wolf.number("speed", 0), 2.5f);
    EXPECT_EQ(wolf.integer("health", 1), 3);
    EXPECT_FALSE(wolf.flag("shy"));
    EXPECT_EQ(wolf.text("sprite"), "wolf_lv1");
    // The same list is read both ways: size() also demands positive numbers, where pair() takes
    // two numbers of any sign.
    EXPECT_EQ(wolf.size("size"), (vec2{0.9f, 1.1f}));
    EXPECT_EQ(wolf.pair("size"), (vec2{0.9f, 1.1f}));
    const color tint = wolf.colour("tint");
    // The channels are compared exactly, which works because 1, 0.5 and 0 have exact float values.
    EXPECT_EQ(std::vector<float>({tint.r, tint.g, tint.b, tint.a}), std::vector<float>({1, 0.5f, 0, 1}));
    EXPECT_EQ(wolf.integers<3>("pays"), (std::array<int, 3>{300, 500, 1000}));
    EXPECT_EQ(wolf.texts("names", 2), (std::vector<std::string>{"a", "b"}));
    EXPECT_FLOAT_EQ(wolf.sub("agent").number("radius", 0.01f), 0.4f);
}

// Each case reads one value of {"v": <json>} held under the key "wolf" of "t.json".
struct BadCase {
    const char* name;
    // Raw JSON text, so a text value brings its own quotes: "\"fast\"" is a string, while "-1" is
    // a number.
    const char* value;
    // Calls one accessor and drops its result, since the call is expected to throw.
    std::function<void(const JsonReader&)> read;
    const char* message;  // the whole message
};

TEST(JsonReader, EveryComplaintNamesTheFileTheKeyAndWhatWasExpected) {
    // Without a ceiling of its own, integer() reports 1000000000 as the upper limit; with 100
    // given, 101 is refused and the message names 100. The "missing" case asks for "w", which the
    // document lacks, so its path is "wolf.w".
    const std::vector<BadCase> cases = {
        {"missing", "1", [](const JsonReader& r) { r.number("w"); }, "t.json: key \"wolf.w\": missing"},
        {"text for a number", "\"fast\"", [](const JsonReader& r) { r.number("v"); },
         "t.json: key \"wolf.v\": expected a number"},
        {"below the least", "-1", [](const JsonReader& r) { r.number("v", 0); },
         "t.json: key \"wolf.v\": expected a number of at least 0.000000"},
        // Too large for a float: it would arrive as infinity and pass any lower bound.
        {"beyond a float", "1e300", [](const JsonReader& r) { r.number("v", 0); },
         "t.json: key \"wolf.v\": expected a number that fits a float"},
        {"fraction for a whole number", "2.5", [](const JsonReader& r) { r.integer("v", 0); },
         "t.json: key \"wolf.v\": expected a whole number from 0 to 1000000000"},
        // 2^32 + 1 would be 1 once narrowed to an int, and pass.
        {"whole number beyond 32 bits", "4294967297", [](const JsonReader& r) { r.integer("v", 1); },
         "t.json: key \"wolf.v\": expected a whole number from 1 to 1000000000"},
        {"whole number beyond 64 bits", "18446744073709551615", [](const JsonReader& r) { r.integer("v", 1); },
         "t.json: key \"wolf.v\": expected a whole number from 1 to 1000000000"},
        {"above the ceiling", "101", [](const JsonReader& r) { r.integer("v", 0, 100); },
         "t.json: key \"wolf.v\": expected a whole number from 0 to 100"},
        {"number for a flag", "1", [](const JsonReader& r) { r.flag("v"); },
         "t.json: key \"wolf.v\": expected true or false"},
        {"empty text", "\"\"", [](const JsonReader& r) { r.text("v"); },
         "t.json: key \"wolf.v\": expected a non-empty text"},
        {"short list", "[1]", [](const JsonReader& r) { r.numbers("v", 2); },
         "t.json: key \"wolf.v\": expected a list of 2 numbers"},
        {"text in a list of numbers", "[1, \"x\"]", [](const JsonReader& r) { r.pair("v"); },
         "t.json: key \"wolf.v\": expected a list of 2 numbers"},
        {"flat size", "[1, 0]", [](const JsonReader& r) { r.size("v"); },
         "t.json: key \"wolf.v\": expected a size [width, height] of positive numbers"},
        {"bright colour", "[1, 2, 0, 1]", [](const JsonReader& r) { r.colour("v"); },
         "t.json: key \"wolf.v\": expected a colour [r, g, b, a] of numbers from 0 to 1"},
        {"negative price", "[1, -2, 3]", [](const JsonReader& r) { r.integers<3>("v"); },
         "t.json: key \"wolf.v\": expected a list of whole numbers of 0 or more"},
        {"number in a list of texts", "[\"a\", 2]", [](const JsonReader& r) { r.texts("v", 2); },
         "t.json: key \"wolf.v\": expected a list of non-empty texts"},
        {"list for an object", "[]", [](const JsonReader& r) { r.sub("v"); },
         "t.json: key \"wolf.v\": expected an object"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Wraps the value, so "2.5" becomes {"v": 2.5}. This stands outside the try, so a typing
        // slip in the table ends the test with a parse error and is not taken for a complaint of
        // the reader.
        const json doc = json::parse(std::string("{\"v\": ") + c.value + "}");
        // The document holds no "wolf"; the key is just the prefix that messages put before "v".
        const JsonReader r(doc, "wolf", "t.json");
        try {
            c.read(r);
            // Reached when nothing was thrown. ADD_FAILURE does not stop the test, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) { EXPECT_EQ(std::string(e.what()), c.message); }
    }
}

TEST(JsonReader, AFileThatIsNoObjectIsNamedWithoutAKey) {
    try {
        // The constructor itself must refuse a value that is no object, before anything is read.
        // With an empty key the message goes straight from the file name to the complaint.
        JsonReader(json::array(), "", "t.json");
        ADD_FAILURE() << "accepted";
    } catch (const AssetError& e) { EXPECT_EQ(std::string(e.what()), "t.json: expected an object"); }
}

}  // namespace
}  // namespace engine
