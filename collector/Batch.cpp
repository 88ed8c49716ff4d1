/*
 * Turns the text of a posted batch into a checked Batch, or into one line saying what is wrong
 * with it. parseBatch tests the size, parses the JSON, then reads the ids and events through small
 * helpers that throw a Fault at the first bad value. It catches that Fault itself, so a caller
 * sees either a batch that passed the checks or an empty result. Nothing is kept between calls.
 */
#include "Batch.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

namespace rs::collector {
namespace {

using Json = nlohmann::json;

// Not derived from std::exception: parseBatch catches this type alone, and anything else thrown,
// such as std::bad_alloc, goes on to its caller.
struct Fault {
    std::string why;
};

// An empty string passes here and in isBuildName; id() refuses it through its length limits.
bool isHex(const std::string& s) { return s.find_first_not_of("0123456789abcdef") == std::string::npos; }

bool isBuildName(const std::string& s) {
    return s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._+-") ==
           std::string::npos;
}

const Json& field(const Json& object, const char* name, const std::string& where) {
    const auto it = object.find(name);
    if (it == object.end()) throw Fault{where + name + " is missing"};
    return *it;
}

std::string id(const Json& batch, const char* name, size_t minLength, size_t maxLength, bool hex) {
    const Json& v = field(batch, name, "");
    if (!v.is_string()) throw Fault{std::string(name) + " must be a string"};
    const std::string s = v.get<std::string>();
    if (s.size() < minLength || s.size() > maxLength || (hex ? !isHex(s) : !isBuildName(s)))
        throw Fault{std::string(name) + (hex ? " must be " + std::to_string(minLength) + " to " +
                                                   std::to_string(maxLength) + " lowercase hex digits"
                                             : " must be 1 to 64 letters, digits or ._+-")};
    return s;
}

int64_t whole(const Json& v, const std::string& name, int64_t min, int64_t max) {
    // 1.0 is refused as well: the parser holds it as a floating-point number.
    if (!v.is_number_integer()) throw Fault{name + " must be a whole number"};
    // A JSON integer above the int64 range is held unsigned, and a plain conversion would wrap it
    // to a negative. It is cut to the int64 maximum instead, so a seq of 18446744073709551615
    // becomes 9223372036854775807 and fails the limit below.
    const int64_t n = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())
                          ? std::numeric_limits<int64_t>::max()
                          : v.get<int64_t>();
    if (n < min || n > max) throw Fault{name + " must be " + std::to_string(min) + " to " + std::to_string(max)};
    return n;
}

double seconds(const Json& v, const std::string& name) {
    if (!v.is_number()) throw Fault{name + " must be a number"};
    const double d = v.get<double>();
    if (!std::isfinite(d) || d < 0 || d > 1e9) throw Fault{name + " must be seconds from 0 to 1e9"};
    return d;
}

Event parseEvent(const Json& j, size_t index) {
    const std::string where = "events[" + std::to_string(index) + "].";
    if (!j.is_object()) throw Fault{"events[" + std::to_string(index) + "] must be an object"};
    Event e;
    const Json& name = field(j, "event", where);
    if (!name.is_string()) throw Fault{where + "event must be a string"};
    e.event = name.get<std::string>();
    const bool level = e.event == "level_started" || e.event == "level_complete";
    const bool round = e.event == "round_started" || e.event == "round_complete";
    if (!level && !round) throw Fault{where + "event \"" + e.event.substr(0, 40) + "\" is not one of the game's"};
    // The allowed names grow with the kind of event; the loop at the end refuses the others, so a
    // level event that carries wins is a fault.
    std::set<std::string> known{"seq", "event", "frame", "time", "realtime"};
    e.seq = whole(field(j, "seq", where), where + "seq", 0, 1'000'000'000);
    if (level) {
        known.insert("level");
        e.number = static_cast<int>(whole(field(j, "level", where), where + "level", 1, 5));
    } else {
        known.insert({"round", "wins", "losses"});
        e.number = static_cast<int>(whole(field(j, "round", where), where + "round", 1, 100'000'000));
        e.wins = static_cast<int>(whole(field(j, "wins", where), where + "wins", -1, 100'000'000));
        e.losses = static_cast<int>(whole(field(j, "losses", where), where + "losses", -1, 100'000'000));
    }
    e.frame = whole(field(j, "frame", where), where + "frame", 0, std::numeric_limits<int64_t>::max());
    e.time = seconds(field(j, "time", where), where + "time");
    e.realtime = seconds(field(j, "realtime", where), where + "realtime");
    for (const auto& [key, value] : j.items())
        if (!known.count(key)) throw Fault{where + key.substr(0, 40) + " is not a field of " + e.event};
    return e;
}

}  // namespace

std::optional<Batch> parseBatch(std::string_view body, std::string& why) {
    if (body.size() > kMaxBatchBytes) {
        why = "the batch is " + std::to_string(body.size()) + " bytes; at most " + std::to_string(kMaxBatchBytes);
        return std::nullopt;
    }
    // With exceptions off, malformed text comes back as a discarded value rather than a throw.
    const Json j = Json::parse(body, nullptr, false);
    if (j.is_discarded()) {
        why = "the batch is not JSON";
        return std::nullopt;
    }
    try {
        if (!j.is_object()) throw Fault{"the batch must be a JSON object"};
        Batch b;
        b.install = id(j, "install", 32, 32, true);
        b.session = id(j, "session", 32, 32, true);
        b.build = id(j, "build", 1, 64, false);
        b.config = id(j, "config", 16, 64, true);
        const Json& events = field(j, "events", "");
        if (!events.is_array()) throw Fault{"events must be an array"};
        if (events.empty()) throw Fault{"events is empty"};
        if (events.size() > kMaxBatchEvents)
            throw Fault{"events holds " + std::to_string(events.size()) + "; at most " +
                        std::to_string(kMaxBatchEvents) + " a batch"};
        // Runs after the required fields were found, so a misspelt "instal" is reported as
        // "install is missing".
        for (const auto& [key, value] : j.items())
            if (key != "install" && key != "session" && key != "build" && key != "config" && key != "events")
                throw Fault{key.substr(0, 40) + " is not a field of a batch"};
        std::set<int64_t> seqs;
        for (size_t i = 0; i < events.size(); ++i) {
            b.events.push_back(parseEvent(events[i], i));
            // insert() gives false for a number already in the set. Seqs may come in any order and
            // with gaps, but 4, 2, 4 fails at events[2]. Repeats across batches are left to the
            // store.
            if (!seqs.insert(b.events.back().seq).second)
                throw Fault{"events[" + std::to_string(i) + "].seq " + std::to_string(b.events.back().seq) +
                            " is given twice"};
        }
        return b;
    } catch (const Fault& f) {
        why = f.why;
        return std::nullopt;
    }
}

}  // namespace rs::collector
