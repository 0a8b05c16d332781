/*
 * Turns comma-separated text into rows keyed by the names in the first line. Parse cuts the text
 * into lines before it looks at quotes, so even a quoted field cannot hold a raw line break. Each
 * line is then cut into fields, and ReadValue cleans a field and settles its type. The regex
 * constants define the splitting rules, which SplitLines and SplitFields follow by hand.
 */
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

// Compared directly, so neither the locale nor the negative char values of UTF-8 bytes matter.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string StripBlanks(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement is never scanned again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The grammars below are checked by hand, not with std::regex: its matcher recurses once per
// character, so a long value would overflow the stack.
size_t SkipDigits(const std::string& s, size_t at) {
    while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    return at;
}

size_t SkipSign(const std::string& s, size_t at) {
    return at < s.size() && (s[at] == '+' || s[at] == '-') ? at + 1 : at;
}

// [+-]?[0-9]+
bool IsIntText(const std::string& s) {
    size_t digits = SkipSign(s, 0);
    // The first test rejects an empty text and a lone sign.
    return digits < s.size() && SkipDigits(s, digits) == s.size();
}

// [+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?
bool IsFloatText(const std::string& s) {
    size_t at = SkipSign(s, 0);
    size_t whole = SkipDigits(s, at);
    // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
    bool digits = whole > at;
    at = whole;
    if (at < s.size() && s[at] == '.') {
        size_t frac = SkipDigits(s, at + 1);
        digits = digits || frac > at + 1;
        at = frac;
    }
    if (!digits) return false;
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
        size_t exp = SkipSign(s, at + 1);
        size_t end = SkipDigits(s, exp);
        // An exponent needs a digit of its own, so "1e" and "1e+" stay text.
        if (end == exp) return false;
        at = end;
    }
    return at == s.size();
}

bool ReadsAsInt(const std::string& text, int& out) {
    std::string s = StripBlanks(text);
    if (!IsIntText(s)) return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool ReadsAsFloat(const std::string& text, float& out) {
    std::string s = StripBlanks(text);
    // The grammar check comes first because strtof would also accept "nan", "inf" and hexadecimal
    // text.
    if (!IsFloatText(s)) return false;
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
    // The rest after the last separator is a piece even when empty, so n separators give n + 1
    // pieces.
    pieces.emplace_back(begin, text.end());
    return pieces;
}

std::vector<std::string> CSVReader::SplitLines(const std::string& text) {
    // LINE_SPLIT_RE's alternatives in its order: CR LF and LF CR are one break, a lone CR or LF too.
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text, begin, i - begin);
        // Only the opposite character completes a break: "a\r\n\r\nb" gives "a", "" and "b", and
        // "\n\n" counts as two breaks.
        char pair = c == '\r' ? '\n' : '\r';
        if (i + 1 < text.size() && text[i + 1] == pair) ++i;
        begin = i + 1;
    }
    lines.emplace_back(text, begin);
    return lines;
}

std::vector<std::string> CSVReader::SplitFields(const std::string& line) {
    // SPLIT_RE matches a comma followed by an even number of quotes up to the end of the line.
    // Counting the quotes from the end finds the same commas in one pass; the regex engine would
    // take quadratic time (and recurse deeply) on a long line.
    size_t quotes_after = 0;
    std::vector<bool> splits(line.size(), false);
    // In a,"b,c" the last comma has one quote after it and stays in its field; the first has two
    // and splits.
    for (size_t i = line.size(); i-- > 0;) {
        if (line[i] == '"') ++quotes_after;
        else if (line[i] == ',') splits[i] = quotes_after % 2 == 0;
    }
    std::vector<std::string> pieces;
    size_t begin = 0;
    for (size_t i = 0; i < line.size(); ++i)
        if (splits[i]) {
            pieces.emplace_back(line, begin, i - begin);
            begin = i + 1;
        }
    pieces.emplace_back(line, begin);
    return pieces;
}

CSVReader::Value CSVReader::ReadValue(const std::string& field) {
    // Every quote at either end goes, while quotes inside the field stay, doubled ones included.
    size_t b = 0, e = field.size();
    while (b < e && field[b] == TRIM_CHARS) ++b;
    while (e > b && field[e - 1] == TRIM_CHARS) --e;
    std::string s = field.substr(b, e - b);
    std::erase(s, '\\');
    // The markers are replaced after the line was split, so a comma from "<c>" cannot divide the
    // field.
    ReplaceAll(s, "<br>", "\n");
    ReplaceAll(s, "<c>", ",");
    // The integer is tried first because its text is valid as a float too: "12" gives an int,
    // "12.0" a float, and "3000000000" exceeds int and becomes a float. Surrounding blanks are
    // ignored for numbers but kept in text.
    if (int i; ReadsAsInt(s, i)) return i;
    if (float f; ReadsAsFloat(s, f)) return f;
    return s;
}

std::vector<CSVReader::Row> CSVReader::Parse(const std::string& text, std::vector<int>* lines) {
    std::vector<Row> rows;
    if (lines) lines->clear();
    std::vector<std::string> fileLines = SplitLines(text);
    if (fileLines.size() <= 1) return rows;
    std::vector<std::string> header = SplitFields(fileLines[0]);
    for (size_t i = 1; i < fileLines.size(); ++i) {
        std::vector<std::string> values = SplitFields(fileLines[i]);
        // A line with an empty first field is skipped, which covers blank lines as well.
        if (values.empty() || values[0].empty()) continue;
        Row row;
        // A short line yields a row without the remaining columns, so a lookup must allow for a
        // missing key; surplus fields are dropped. Header names are used raw, with any quotes
        // still on them.
        for (size_t j = 0; j < header.size() && j < values.size(); ++j) row[header[j]] = ReadValue(values[j]);
        rows.push_back(std::move(row));
        // Index 0 is the header, so the first data line reports 2; skipped lines still count.
        if (lines) lines->push_back(static_cast<int>(i) + 1);
    }
    return rows;
}

std::vector<CSVReader::Row> CSVReader::Read(const engine::Resources& resources, const std::string& path) {
    return Parse(resources.load_text(path));
}
