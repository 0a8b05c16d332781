#include "shell/CSVReader.hpp"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/resources.hpp"

const std::regex CSVReader::LINE_SPLIT_RE(R"(\r\n|\n\r|\n|\r)", std::regex::ECMAScript);
const std::regex CSVReader::SPLIT_RE(R"(,(?=(?:[^"]*"[^"]*")*(?![^"]*")))", std::regex::ECMAScript);
const char CSVReader::TRIM_CHARS = '"';

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string StripBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

bool ReadsAsInt(const std::string& text, int& out) {
    static const std::regex grammar(R"([+-]?[0-9]+)");
    std::string s = StripBlanks(text);
    if (!std::regex_match(s, grammar)) return false;
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ReadsAsFloat(const std::string& text, float& out) {
    static const std::regex grammar(R"([+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    std::string s = StripBlanks(text);
    if (!std::regex_match(s, grammar)) return false;
    float v = std::strtof(s.c_str(), nullptr);
    if (std::isinf(v)) return false;  // beyond the float range: keep the text
    out = v;
    return true;
}

}  // namespace

std::vector<std::string> CSVReader::Split(const std::string& text, const std::regex& separator) {
    std::vector<std::string> pieces;
    auto begin = text.begin();
    for (std::sregex_iterator it(text.begin(), text.end(), separator), end; it != end; ++it) {
        pieces.emplace_back(begin, (*it)[0].first);
        begin = (*it)[0].second;
    }
    pieces.emplace_back(begin, text.end());
    return pieces;
}

CSVReader::Value CSVReader::ReadValue(const std::string& field) {
    size_t b = 0, e = field.size();
    while (b < e && field[b] == TRIM_CHARS) ++b;
    while (e > b && field[e - 1] == TRIM_CHARS) --e;
    std::string s = field.substr(b, e - b);
    std::erase(s, '\\');
    ReplaceAll(s, "<br>", "\n");
    ReplaceAll(s, "<c>", ",");
    if (int i; ReadsAsInt(s, i)) return i;
    if (float f; ReadsAsFloat(s, f)) return f;
    return s;
}

std::vector<CSVReader::Row> CSVReader::Parse(const std::string& text, std::vector<int>* lines) {
    std::vector<Row> rows;
    if (lines) lines->clear();
    std::vector<std::string> fileLines = Split(text, LINE_SPLIT_RE);
    if (fileLines.size() <= 1) return rows;
    std::vector<std::string> header = Split(fileLines[0], SPLIT_RE);
    for (size_t i = 1; i < fileLines.size(); ++i) {
        std::vector<std::string> values = Split(fileLines[i], SPLIT_RE);
        if (values.empty() || values[0].empty()) continue;
        Row row;
        for (size_t j = 0; j < header.size() && j < values.size(); ++j) row[header[j]] = ReadValue(values[j]);
        rows.push_back(std::move(row));
        if (lines) lines->push_back(static_cast<int>(i) + 1);
    }
    return rows;
}

std::vector<CSVReader::Row> CSVReader::Read(const engine::Resources& resources, const std::string& path) {
    return Parse(resources.load_text(path));
}
