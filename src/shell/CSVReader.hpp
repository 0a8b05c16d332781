#pragma once
#include <map>
#include <regex>
#include <string>
#include <variant>
#include <vector>

namespace engine {
class Resources;
}

// Reads comma-separated tables packaged with the game into rows of named values. A field may be
// quoted to hold commas; "<c>" stands for a comma and "<br>" for a line break inside a field.
class CSVReader {
public:
    // A value reads as a 32-bit integer if it can, else as a float, else it stays text.
    using Value = std::variant<int, float, std::string>;
    using Row = std::map<std::string, Value>;

    static const std::regex LINE_SPLIT_RE;
    static const std::regex SPLIT_RE;
    static const char TRIM_CHARS;

    // The rows of the text resource at `path` ("CSV/MapCsv"), in file order. A missing resource is
    // an engine::AssetError.
    static std::vector<Row> Read(const engine::Resources& resources, const std::string& path);
    // The same for a text already loaded. `lines`, when given, receives the 1-based file line of
    // each row, for messages about the table.
    static std::vector<Row> Parse(const std::string& text, std::vector<int>* lines = nullptr);

    // One field after the quotes, backslashes and markers are dealt with.
    static Value ReadValue(const std::string& field);
    // Split as Regex.Split does: every piece, empty ones included.
    static std::vector<std::string> Split(const std::string& text, const std::regex& separator);
    // The same splits as Split with LINE_SPLIT_RE and with SPLIT_RE (one line into its fields),
    // without the regex engine, whose matching recurses per character and turns quadratic on long
    // lines; these take linear time.
    static std::vector<std::string> SplitLines(const std::string& text);
    static std::vector<std::string> SplitFields(const std::string& line);
};
