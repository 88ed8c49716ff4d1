/*
 * Turns the command line into an Options value, or throws UsageError at the first thing it cannot
 * accept. Parsing goes in two passes: a loop reads each flag and checks its value on its own, then
 * the checks after the loop compare flags with each other, so the order in which flags are typed
 * does not matter there. The small parsers refuse text before the C library converts it, because
 * strtoull and strtod accept more forms than the flags allow. The disk is looked at last, once the
 * flags agree. The stage names in the help, in the --skip-to check and in its error text come from
 * the same stage table.
 */
#include "app/Options.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "scene/StageTable.h"

namespace rs {
namespace {

uint64_t parseCount(const std::string& flag, const std::string& v) {
    // strtoull would skip leading blanks and accept a sign, turning "-1" into a huge count, so
    // digits alone are let through. An empty string has no wrong character to find and needs its
    // own test.
    if (v.empty() || v.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(flag + " needs a whole number, got \"" + v + "\"");
    // strtoull sets errno on overflow but never clears it, so an ERANGE left by an earlier call
    // would look like a failure here. 18446744073709551616 is the first number refused.
    errno = 0;
    const unsigned long long n = std::strtoull(v.c_str(), nullptr, 10);
    if (errno == ERANGE) throw UsageError(flag + " is too large: " + v);
    return n;
}

// The frame time is used as a float: anything shorter than this would take
// forever to reach a second of game time.
constexpr float kShortestFrame = 1e-4f;

// Plain decimal seconds only ("0.02", "2e-2"): no hex, blanks, signs or "inf".
bool plainDecimal(const std::string& v) {
    // Digits on both sides of the point share one count, so ".5" and "5." pass while "." alone
    // does not.
    size_t at = 0, digits = 0;
    while (at < v.size() && v[at] >= '0' && v[at] <= '9') ++at, ++digits;
    if (at < v.size() && v[at] == '.') ++at;
    while (at < v.size() && v[at] >= '0' && v[at] <= '9') ++at, ++digits;
    if (digits == 0) return false;
    if (at < v.size() && (v[at] == 'e' || v[at] == 'E')) {
        ++at;
        if (at < v.size() && (v[at] == '+' || v[at] == '-')) ++at;
        // Remembers where the exponent's digits should start: "2e" and "2e-" stop right here and
        // are refused.
        const size_t exponent = at;
        while (at < v.size() && v[at] >= '0' && v[at] <= '9') ++at;
        if (at == exponent) return false;
    }
    // Anything left over makes the text invalid: "0.02s" stops at the "s", one short of its size.
    return at == v.size();
}

double parseSeconds(const std::string& flag, const std::string& v) {
    // Text that is not plain decimal becomes 0, which the range check below refuses, so bad form
    // and bad size share one message. An overflowing "1e999" becomes infinity and fails the upper
    // limit.
    const double d = plainDecimal(v) ? std::strtod(v.c_str(), nullptr) : 0.0;
    if (!(static_cast<float>(d) >= kShortestFrame) || d > Options::kLongestFrame)
        throw UsageError(flag + " needs seconds from 0.0001 to 0.3333, got \"" + v + "\"");
    return d;
}

// Missing files are left to their readers, which name them.
void refuseDirectory(const std::string& flag, const std::string& path) {
    // With an error code passed in, is_directory reports a missing or unreadable path as false
    // instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw UsageError(flag + " needs a file, but " + path + " is a directory");
}

}  // namespace

// The ranges and defaults are written out by hand here, so a changed limit in the parser needs its
// line changed too. Only the stage names follow the table.
std::string usageText() {
    return std::string(
               "usage: ringsmith [flags]\n"
               "  --headless          run without a window (fixed frame time, no sound)\n"
               "  --autoplay          a bot plays every stage\n"
               "  --rounds N          quit after N completed rounds\n"
               "  --frames N          quit after N frames\n"
               "  --dt S              fixed frame time, 0.0001 to 0.3333 s (default: real time; 1/60 headless)\n"
               "  --seed N            random seed (default 1)\n"
               "  --data-dir DIR      where prefs.json and analytics.jsonl live\n"
               "  --config FILE       another scene.json\n"
               "  --input FILE        play an input script (FRAME down|move|up|cancel X Y)\n"
               "  --record FILE       write what the player did as an input script\n"
               "  --screen WxH        screen size in pixels (default 540x960)\n"
               "  --screenshot FILE   write a PNG of frame --at-frame N, then quit\n"
               "  --at-frame N[,N..]  frame(s) of the screenshot (default 0); several write FILE-N.png each\n"
               "  --skip-to STAGE     with --autoplay, in a window: the bot hands over at that stage:\n"
               "                      ") +
           skipToNames(gameStages()) +
           "\n"
           "  --watch             reload the designer file when it changes and restart the round at the\n"
           "                      stage it was in (window)\n"
           "  --reduced-motion    gentler camera shake and flashes\n"
           "  --analytics-url URL also send the analytics events to this collector (./run analytics),\n"
           "                      e.g. http://127.0.0.1:8090; unsent ones wait in the data directory\n"
           "  --stats             print draw calls, triangles and frame time once a second;\n"
           "                      with --headless: frames, objects and memory of each round\n"
           "  --stray-input       mix random extra pointer events into the input (soak tests)\n"
           "  --demo              show the renderer's demo scene instead of the game (window)\n"
           "  --help              this text\n"
           "Each flag is given at most once; a bad flag or value ends with status 2.\n";
}

// Expects the arguments without the program's name, since element 0 is already read as a flag.
// --help does not end the parsing: a bad flag after it still throws.
Options parseOptions(const std::vector<std::string>& args) {
    Options o;
    std::set<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Only flags enter the set, because value() steps past what a flag consumes; two flags may
        // therefore share the same value. "-h" is stored as "--help" so that giving both counts as
        // twice.
        if (!seen.insert(a == "-h" ? "--help" : a).second) throw UsageError(a + " is given twice");
        // Hands out the next argument and moves the loop past it, so call it once per flag. The
        // reference points into args, and a still names the flag after i has moved.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size()) throw UsageError(a + " needs a value");
            if (args[i + 1].empty()) throw UsageError(a + " needs a value, got an empty one");
            return args[++i];
        };
        if (a == "--headless")
            o.headless = true;
        else if (a == "--autoplay")
            o.autoplay = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--stats")
            o.stats = true;
        else if (a == "--demo")
            o.demo = true;
        else if (a == "--stray-input")
            o.strayInput = true;
        else if (a == "--watch")
            o.watch = true;
        else if (a == "--reduced-motion")
            o.reducedMotion = true;
        else if (a == "--rounds") {
            const uint64_t n = parseCount(a, value());
            // The upper limit also keeps the cast to int below in range.
            if (n == 0 || n > 1000000) throw UsageError("--rounds needs a number from 1 to 1000000");
            o.rounds = static_cast<int>(n);
        } else if (a == "--frames") {
            o.frames = parseCount(a, value());
            if (o.frames == 0) throw UsageError("--frames needs a number above 0");
        } else if (a == "--dt")
            o.dt = parseSeconds(a, value());
        else if (a == "--seed")
            o.seed = parseCount(a, value());
        else if (a == "--data-dir")
            o.dataDir = value();
        else if (a == "--config")
            o.config = value();
        else if (a == "--input")
            o.input = value();
        else if (a == "--record")
            o.record = value();
        else if (a == "--screenshot")
            o.screenshot = value();
        else if (a == "--at-frame") {
            // The list given replaces whatever frames Options starts with.
            o.atFrames.clear();
            std::string list = value();
            size_t start = 0;
            while (true) {
                const size_t comma = list.find(',', start);
                // "30,10" is cut into "30" and "10", then sorted to 10, 30. An empty piece, as in
                // "3,,5" or "3,", reaches parseCount and throws. Repeated frames are kept.
                o.atFrames.push_back(
                    parseCount(a, list.substr(start, comma == std::string::npos ? comma : comma - start)));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            std::sort(o.atFrames.begin(), o.atFrames.end());
        } else if (a == "--screen") {
            const std::string& v = value();
            const size_t x = v.find('x');
            if (x == std::string::npos) throw UsageError("--screen needs WxH, e.g. 540x960, got \"" + v + "\"");
            // The cut is at the first "x", so "540x960x2" leaves "960x2" for the height, which
            // parseCount refuses.
            const uint64_t w = parseCount(a, v.substr(0, x)), h = parseCount(a, v.substr(x + 1));
            if (w < 16 || h < 16 || w > 16384 || h > 16384)
                throw UsageError("--screen sides must be 16 to 16384 pixels, got \"" + v + "\"");
            o.screenWidth = static_cast<int>(w);
            o.screenHeight = static_cast<int>(h);
        } else if (a == "--analytics-url") {
            o.analyticsUrl = value();
            const std::string problem = analyticsUrlProblem(o.analyticsUrl);
            if (!problem.empty()) throw UsageError("--analytics-url " + problem);
        } else if (a == "--skip-to") {
            o.skipTo = value();
            const StageRow* row = findStage(gameStages(), o.skipTo);
            // A stage can be in the table and still not be offered for skipping; both cases get
            // the list of names that are.
            if (!row || !row->skipTo)
                throw UsageError("--skip-to needs " + skipToNames(gameStages()) + ", got \"" + o.skipTo + "\"");
        } else {
            throw UsageError("unknown flag \"" + a + "\" (see --help)");
        }
    }
    // From here on flags are judged together, which has to wait until all of them are read.
    if (!o.input.empty() && o.autoplay) throw UsageError("--input and --autoplay cannot be combined");
    // A script's frames count from the start; a restarted round would not match them.
    if (o.watch && !o.input.empty()) throw UsageError("--watch and --input cannot be combined");
    if (!o.skipTo.empty() && !o.autoplay) throw UsageError("--skip-to needs --autoplay");
    if (o.headless) {
        if (!o.screenshot.empty())
            throw UsageError("--screenshot needs a window; it cannot be combined with --headless");
        if (o.demo) throw UsageError("--demo needs a window; it cannot be combined with --headless");
        if (!o.skipTo.empty())
            throw UsageError("--skip-to needs a window: with --headless nobody can take over from the bot");
        if (o.watch) throw UsageError("--watch needs a window; it cannot be combined with --headless");
    }
    if (!o.config.empty()) refuseDirectory("--config", o.config);
    if (!o.input.empty()) refuseDirectory("--input", o.input);
    return o;
}

// Returns an empty string for a usable URL, otherwise the rest of a sentence that the caller puts
// after the flag's name.
std::string analyticsUrlProblem(const std::string& url) {
    const std::string shape = "needs http://HOST[:PORT][/PATH] or https://..., got \"" + url + "\"";
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos || (url.substr(0, scheme) != "http" && url.substr(0, scheme) != "https"))
        return shape;
    const std::string rest = url.substr(scheme + 3);
    const std::string host = rest.substr(0, rest.find('/'));
    if (host.empty() || host.front() == ':') return shape;
    // Events carry nothing secret, and a URL with a password would end up in logs.
    if (host.find('@') != std::string::npos) return "must not hold a user or password: " + shape;
    for (const char c : url) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == ':' || c == '.' || c == '-' || c == '_' || c == '~' || c == '[' || c == ']';
        if (!plain) return shape;  // a query, fragment, escape, space or control
    }
    const size_t colon = host.rfind(':');
    // A bracketed IPv6 host has colons of its own. "[::1]" ends in "]" and has no port to check,
    // while in "[::1]:8090" the last colon does start the port.
    if (colon != std::string::npos && host.back() != ']') {
        const std::string port = host.substr(colon + 1);
        // The order matters: std::stoi throws on empty or non-numeric text and on numbers too big
        // for an int, so the length and digit tests must come first.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(port) < 1 || std::stoi(port) > 65535)
            return shape;
    }
    return "";
}

std::string Options::screenshotPath(uint64_t frame) const {
    // A single frame uses the name exactly as given, with no number or extension added.
    if (atFrames.size() <= 1) return screenshot;
    const size_t dot = screenshot.rfind('.');
    const size_t slash = screenshot.rfind('/');
    // A dot counts only after the last slash. With several frames, frame 30 of "shots/a.png"
    // becomes "shots/a-30.png", while "out.d/shot" has no extension and becomes
    // "out.d/shot-30.png".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExt ? screenshot.substr(0, dot) : screenshot;
    return stem + "-" + std::to_string(frame) + (hasExt ? screenshot.substr(dot) : ".png");
}

}  // namespace rs
