#include "app/Script.hpp"

#include <algorithm>
#include <sstream>

#include "app/Options.hpp"

namespace app {
namespace {

const std::vector<std::string> kAdAnswers = {"ready", "unready", "finished", "skipped", "failed"};

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Checks the arguments of a verb; returns what is wrong, or empty.
std::string check_arguments(const ScriptCommand& c) {
    const auto n = c.args.size();
    if (c.verb == "tap") return n == 1 ? "" : "tap needs one object path";
    if (c.verb == "hold") {
        if (n != 2 || !parse_number(c.args[0]) || !parse_number(c.args[1]))
            return "hold needs two numbers: hold <dx> <dy>";
        return "";
    }
    if (c.verb == "release") return n == 0 ? "" : "release takes no arguments";
    if (c.verb == "key") return n == 1 ? "" : "key needs one key name";
    if (c.verb == "ad") {
        if (n == 1 && std::find(kAdAnswers.begin(), kAdAnswers.end(), c.args[0]) != kAdAnswers.end()) return "";
        return "ad needs one of ready, unready, finished, skipped, failed";
    }
    if (c.verb == "console") return n >= 1 ? "" : "console needs a command";
    if (c.verb == "focus") return n == 1 && (c.args[0] == "lost" || c.args[0] == "gained") ? "" : "focus needs lost or gained";
    return "unknown verb '" + c.verb + "' (tap, hold, release, key, ad, console, focus)";
}

}  // namespace

std::vector<ScriptCommand> parse_script(const std::string& text, const std::string& source) {
    std::vector<ScriptCommand> out;
    // An editor's byte-order mark before the first line is no part of the script.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    std::istringstream in(text.starts_with(kBom) ? text.substr(kBom.size()) : text);
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        ++line_no;
        std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        auto where = [&] { return source + ":" + std::to_string(line_no) + ": "; };
        std::istringstream words(line);
        ScriptCommand c;
        c.line = line_no;
        std::string time_word;
        words >> time_word >> c.verb;
        auto t = parse_number(time_word);
        if (!t || *t < 0) throw UsageError(where() + "expected a time in seconds >= 0, got '" + time_word + "'");
        c.at = *t;
        if (c.verb.empty()) throw UsageError(where() + "expected a verb after the time");
        for (std::string w; words >> w;) c.args.push_back(w);
        auto verb_at = line.find(c.verb, time_word.size());
        c.rest = trim(line.substr(verb_at + c.verb.size()));
        if (auto problem = check_arguments(c); !problem.empty()) throw UsageError(where() + problem);
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    return out;
}

}  // namespace app
