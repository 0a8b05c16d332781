/*
 * Turns the argument list into one Options value, or throws UsageError at the first fault it
 * meets. ArgReader hands the arguments out in order, and an option with a value draws it from the
 * same reader, so the main loop does not see that value as an option. Number values go through two
 * parsers that give nothing unless the number runs to the end of the text; the script parser
 * shares them. Checks that span several options wait until the loop is over, so options may come
 * in any order.
 */
#include "app/Options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace app {

std::optional<double> parse_number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a value left by an
    // earlier call would look like a failure.
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    // Each test catches something different: "1e999" overflows and sets errno, "12abc" leaves end
    // at the 'a', and "inf" or "nan" parse without an error but are not finite.
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<long long> parse_whole(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    // Base 10 is fixed, so "010" is 10 and not octal, while "0x10" and "5.0" stop early and are
    // refused below.
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno != 0 || end != s.c_str() + s.size()) return std::nullopt;
    return v;
}

// The limits named in this text, such as 10 to 500 for --fps, repeat those tested in
// parse_options, so change both together.
std::string usage_text() {
    return "usage: barnguard [--headless] [--seed N] [--settings PATH|:memory:] [--set KEY=VALUE]...\n"
           "                 [--script FILE] [--seconds T] [--events FILE] [--state FILE]\n"
           "                 [--screenshot FILE --at T] [--autoplay] [--demo] [--fullscreen] [--verbose]\n"
           "                 [--record FILE] [--replay FILE] [--fps N] [--frame-stats FILE]\n"
           "       barnguard --version | --help\n"
           "  --headless      run without a window or sound, 60 frames per second of simulated time\n"
           "  --demo          headless autoplay of one stage with a printed summary\n"
           "  --seed N        seed of the game's random numbers\n"
           "  --settings P    the settings file to use (\":memory:\" keeps nothing)\n"
           "  --set K=V       writes a setting before start-up (may be repeated)\n"
           "  --script FILE   timed input: lines of '<seconds> <verb> <arguments>'\n"
           "  --seconds T     how long to run, in seconds of real time\n"
           "  --events FILE   writes what happens as JSON lines\n"
           "  --state FILE    writes the final state as one JSON object\n"
           "  --screenshot F  saves a PNG picture of the canvas at the time given by --at\n"
           "  --frame-stats F window runs: writes what the frames cost the CPU as one JSON object\n"
           "  --verbose       prints the developer log to stderr\n"
           "  --record FILE   writes a recording of the run (a window run records to the data folder anyway)\n"
           "  --replay FILE   plays a recording back: headless, or in the window to watch it\n"
           "  --fps N         the window's frame rate, 10 to 500 (default: the display's)\n"
           "  --version       prints the game's version\n";
}

namespace {

// Walks the argument list, handing out the values of options that take one.
class ArgReader {
public:
    // Keeps a reference to the list, and the strings handed out are references into it too, so the
    // list must outlive the reader and stay unchanged.
    explicit ArgReader(const std::vector<std::string>& args) : args_(args) {}
    bool done() const { return i_ >= args_.size(); }
    const std::string& next() { return args_[i_++]; }
    // Takes the next argument as it stands, even one that starts with dashes: in "--script --demo"
    // the script file is named "--demo" and no demo is asked for.
    const std::string& value(const std::string& option) {
        if (done()) throw UsageError("option " + option + " needs a value");
        return next();
    }
    // Zero is accepted; the option's name is passed in only for the error texts.
    double seconds(const std::string& option) {
        const std::string& v = value(option);
        auto n = parse_number(v);
        if (!n || *n < 0) throw UsageError("option " + option + " needs a number of seconds >= 0, got '" + v + "'");
        return *n;
    }

private:
    const std::vector<std::string>& args_;
    size_t i_ = 0;
};

// Splits at the first '=', so "a=b=c" sets the key "a" to "b=c". An empty key is refused, but an
// empty value is kept as text.
SettingOverride parse_override(const std::string& text) {
    auto eq = text.find('=');
    if (eq == std::string::npos || eq == 0) throw UsageError("option --set needs KEY=VALUE, got '" + text + "'");
    SettingOverride o;
    o.key = text.substr(0, eq);
    o.value = text.substr(eq + 1);
    // The text in value is kept for ints as well. A whole number outside the 32-bit range, such as
    // 3000000000, is not an error here but stays text.
    if (auto n = parse_whole(o.value); n && *n >= INT32_MIN && *n <= INT32_MAX) {
        o.is_int = true;
        o.int_value = static_cast<int>(*n);
    }
    return o;
}

}  // namespace

// A repeated option replaces its earlier value, except --set, whose entries add up in the order
// given. Help and version are only noted here for the caller, so a faulty argument beside --help
// still throws.
Options parse_options(const std::vector<std::string>& args) {
    Options o;
    ArgReader in(args);
    while (!in.done()) {
        const std::string& a = in.next();
        if (a == "--headless") o.headless = true;
        else if (a == "--demo") o.demo = true;
        else if (a == "--autoplay") o.autoplay = true;
        else if (a == "--verbose") o.verbose = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--seed") {
            const std::string& v = in.value(a);
            auto n = parse_whole(v);
            if (!n || *n < 0) throw UsageError("option --seed needs a whole number >= 0, got '" + v + "'");
            // The value came through a signed long long, so the largest seed that can be given is
            // 9223372036854775807.
            o.seed = static_cast<unsigned long long>(*n);
        } else if (a == "--settings") o.settings = in.value(a);
        else if (a == "--set") o.overrides.push_back(parse_override(in.value(a)));
        else if (a == "--script") o.script = in.value(a);
        else if (a == "--seconds") o.seconds = in.seconds(a);
        else if (a == "--events") o.events = in.value(a);
        else if (a == "--state") o.state = in.value(a);
        else if (a == "--screenshot") o.screenshot = in.value(a);
        else if (a == "--at") o.screenshot_at = in.seconds(a);
        else if (a == "--record") o.record = in.value(a);
        else if (a == "--replay") o.replay = in.value(a);
        else if (a == "--fps") {
            const std::string& v = in.value(a);
            auto n = parse_whole(v);
            if (!n || *n < 10 || *n > 500)
                throw UsageError("option --fps needs a whole number from 10 to 500, got '" + v + "'");
            o.fps = static_cast<int>(*n);
        } else if (a == "--frame-stats") o.frame_stats = in.value(a);
        else throw UsageError("unknown argument '" + a + "'");
    }
    // A picture without --at is fine and comes at the end of a headless run; a time without a
    // picture has nothing to act on.
    if (o.screenshot_at && !o.screenshot) throw UsageError("option --at needs --screenshot FILE");
    // A demo counts as headless even when --headless itself was not given.
    if (o.frame_stats && (o.headless || o.demo))
        throw UsageError("option --frame-stats measures a window run, not a headless one");
    // The reader accepts an empty argument as a value, so --settings "" has to be caught here.
    if (o.settings && o.settings->empty()) throw UsageError("option --settings needs a path or :memory:");
    if (o.record && o.replay && *o.record == *o.replay)
        throw UsageError("option --record would write over the recording that --replay plays");
    return o;
}

}  // namespace app
