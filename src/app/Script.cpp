/*
 * Turns the text of a script into a list of timed commands sorted by time. Each line is stripped
 * of its comment and split into a time, a verb and arguments, and the verb's arguments are checked
 * at once, so a fault is reported with its source and line number before anything runs. The
 * checkers return an empty string for a good command and the complaint otherwise. Input verbs are
 * tried first, then those of recordings, and a verb known to neither ends as the "unknown verb"
 * complaint.
 */
#include "app/Script.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <sstream>

#include "app/Options.hpp"

namespace app {
namespace {

const std::vector<std::string> kAdAnswers = {"ready", "unready", "finished", "skipped", "failed"};

std::string trim(const std::string& s) {
    // The carriage return is in the set, so files with Windows line ends read the same as others.
    auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

bool is_number(const std::string& s) { return parse_number(s).has_value(); }
// The minimum itself is allowed; text that is not a whole number fails like one that is too small.
bool is_whole(const std::string& s, long long min) {
    auto n = parse_whole(s);
    return n && *n >= min;
}
bool one_of(const std::string& s, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (s == w) return true;
    return false;
}

// The verbs a recording adds (see docs/replays.md); a script may use the input ones too.
std::string check_recording_arguments(const ScriptCommand& c) {
    const auto n = c.args.size();
    const auto& a = c.args;
    if (c.verb == "pointer") {
        // The count is tested first here and in the other checks, which keeps a[0] and its
        // neighbours from being read when they are absent.
        if (n == 4 && one_of(a[0], {"down", "move", "up"}) && is_whole(a[1], 0) && is_number(a[2]) && is_number(a[3]))
            return "";
        return "pointer needs down|move|up, a pointer number and a canvas point: pointer <phase> <id> <x> <y>";
    }
    if (c.verb == "axis")
        return n == 2 && is_number(a[0]) && is_number(a[1]) ? "" : "axis needs two numbers: axis <x> <y>";
    if (c.verb == "frame") {
        // Frame numbers start at 1, but a length of 0 seconds is accepted.
        if (n == 2 && is_whole(a[0], 1) && parse_number(a[1]) && *parse_number(a[1]) >= 0) return "";
        return "frame needs the frame's number (from 1) and its length in seconds: frame <n> <seconds>";
    }
    if (c.verb == "game" || c.verb == "assets") return n == 1 ? "" : c.verb + " needs one version";
    if (c.verb == "seed") return n == 1 && is_whole(a[0], 0) ? "" : "seed needs a whole number >= 0";
    if (c.verb == "ads") return n == 1 && one_of(a[0], {"local", "scripted"}) ? "" : "ads needs local or scripted";
    if (c.verb == "setting") {
        // The same 32-bit range that makes a --set value an int; beyond it the line is refused
        // instead of being kept as text.
        if (n == 3 && a[1] == "int" && parse_whole(a[2]) && *parse_whole(a[2]) >= INT32_MIN &&
            *parse_whole(a[2]) <= INT32_MAX)
            return "";
        // With two arguments there is no value word, so "setting name text" passes; a third is the
        // most a text may have.
        if ((n == 2 || n == 3) && a[1] == "text") return "";
        return "setting needs a key and its value: setting <key> int <n> | setting <key> text <value>";
    }
    if (c.verb == "end") {
        // Exactly eight characters, lower case only: "end 120 00ff12ab" passes and "end 120
        // 00FF12AB" does not.
        if (n == 2 && is_whole(a[0], 0) && a[1].size() == 8 &&
            a[1].find_first_not_of("0123456789abcdef") == std::string::npos)
            return "";
        return "end needs the number of frames and the checksum: end <frames> <8 hex digits>";
    }
    return "unknown verb '" + c.verb +
           "' (tap, hold, release, key, ad, console, focus; in recordings also frame, pointer, axis, "
           "game, assets, seed, ads, setting, end)";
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
    if (c.verb == "key") {
        // One argument leaves out the phase, so "key space" passes as well as "key space down".
        if (n == 1 || (n == 2 && one_of(c.args[1], {"down", "up"}))) return "";
        return "key needs one key name, and may say down or up: key <name> [down|up]";
    }
    if (c.verb == "ad") {
        if (n == 1 && std::find(kAdAnswers.begin(), kAdAnswers.end(), c.args[0]) != kAdAnswers.end()) return "";
        return "ad needs one of ready, unready, finished, skipped, failed";
    }
    if (c.verb == "console") return n >= 1 ? "" : "console needs a command";
    if (c.verb == "focus")
        return n == 1 && (c.args[0] == "lost" || c.args[0] == "gained") ? "" : "focus needs lost or gained";
    // Verbs not handled above fall through to the recording verbs, which also supply the complaint
    // for an unknown one.
    return check_recording_arguments(c);
}

}  // namespace

std::vector<ScriptCommand> parse_script(const std::string& text, const std::string& source) {
    std::vector<ScriptCommand> out;
    // An editor's byte-order mark before the first line is no part of the script.
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // Left in place, the mark would become part of the first time word and parse_number would
    // refuse it.
    std::istringstream in(text.starts_with(kBom) ? text.substr(kBom.size()) : text);
    std::string raw;
    int line_no = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the number in an error matches the one an editor
        // shows.
        ++line_no;
        // A '#' cuts the line wherever it stands, so no argument can contain one. Without one,
        // find gives npos and substr keeps the whole line.
        std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        auto where = [&] { return source + ":" + std::to_string(line_no) + ": "; };
        std::istringstream words(line);
        ScriptCommand c;
        c.line = line_no;
        std::string time_word;
        // On a line with only a time the second read fails and leaves the verb empty, which is
        // reported below.
        words >> time_word >> c.verb;
        auto t = parse_number(time_word);
        if (!t || *t < 0) throw UsageError(where() + "expected a time in seconds >= 0, got '" + time_word + "'");
        c.at = *t;
        if (c.verb.empty()) throw UsageError(where() + "expected a verb after the time");
        for (std::string w; words >> w;) c.args.push_back(w);
        // The line is trimmed, so the time word starts at 0; searching from its end keeps the verb
        // from matching inside the time.
        auto verb_at = line.find(c.verb, time_word.size());
        // Keeps the spacing that splitting into words loses: for "2 console say a   b" the
        // arguments are "say", "a" and "b", while rest is "say a   b".
        c.rest = trim(line.substr(verb_at + c.verb.size()));
        if (auto problem = check_arguments(c); !problem.empty()) throw UsageError(where() + problem);
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    return out;
}

}  // namespace app
