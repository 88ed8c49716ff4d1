/*
 * Turns a JSON scene file into a tree and hands out its values by dotted path, checking type,
 * length and range at the moment of reading. load() checks size and access, then passes the text
 * to fromText(), which parses it with a FieldTracker listening and attaches the shipped file as a
 * fallback. The typed getters fetch their node through at(), which notes the path and its parent
 * sections in readFields_. rejectUnknownFields() compares the tree with those notes, so it belongs
 * after the last read. Faults end in a ConfigError that starts with the source name.
 */
#include "scene/designer/Config.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <set>

#include "platform/services/FileIo.h"

namespace rs {
namespace {

// %g keeps six significant digits, so the float nearest 0.1 prints as "0.1" and not as
// 0.100000001. The longest results, such as "-3.40282e+38", are far shorter than the buffer.
std::string show(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));  // as a stream writes it
    return text;
}

// Called once a bound has been broken, so at least one flag is true; the last return can therefore
// take the maximum as given.
std::string rangeText(const std::string& lo, const std::string& hi, bool hasLo, bool hasHi) {
    if (hasLo && hasHi) return "its range " + lo + " to " + hi;
    if (hasLo) return "its minimum " + lo;
    return "its maximum " + hi;
}

}  // namespace

std::string assetsDir() {
#ifdef RINGSMITH_ASSETS_DIR
    return RINGSMITH_ASSETS_DIR;
#else
    return "assets";
#endif
}

std::string defaultConfigPath() { return assetsDir() + "/scene.json"; }

Config Config::load(const std::string& path) {
    std::error_code ec;
    // On failure file_size returns the largest uintmax_t, so ec has to be looked at before the
    // size. Otherwise a missing file would be reported as too big instead of reaching the "cannot
    // open" message below.
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxBytes)
        throw ConfigError(path + ": is " + std::to_string(size) + " bytes, more than a scene file's " +
                          std::to_string(kMaxBytes));
    const FileRead file = readRegularFile(path);
    if (file.result != FileRead::Result::Ok) throw ConfigError(path + ": cannot open the scene file");
    return fromText(file.text, path);
}

namespace {

// Where the parser is, as a field path ("director.CamPos[2][1]"), so that what
// the library refuses mid-file and a key given twice can be named.
class FieldTracker {
public:
    explicit FieldTracker(const std::string& sourceName) : sourceName_(sourceName) {}

    // Returning true keeps the value in the tree. Refusals leave by exception, which also stops
    // the parser at once.
    bool onEvent(Json::parse_event_t event, const Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start: levels_.push_back({false, 0, {}, {}}); break;
            case Json::parse_event_t::array_start: levels_.push_back({true, 0, {}, {}}); break;
            case Json::parse_event_t::key: {
                // A key occurs only inside an object, so the innermost level is that object. The
                // key is stored before the duplicate test so that path() already names it. Each
                // level has its own set: the same key in two different objects is no duplicate.
                Level& top = levels_.back();
                top.key = parsed.get<std::string>();
                if (!top.keys.insert(top.key).second)
                    throw ConfigError(sourceName_ + ": " + path() + ": is given twice");
                break;
            }
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                // The closed container is dropped first and then counted as an entry of its
                // parent. In [[1,2],[3]] the end of [1,2] brings the outer count to 1, the index
                // of [3].
                levels_.pop_back();
                valueDone();
                break;
            case Json::parse_event_t::value: valueDone(); break;
        }
        return true;
    }

    // Joins the open levels from the outside in. For "director.CamPos[2][1]" these are two objects
    // with the keys director and CamPos, then two arrays with counts 2 and 1. An object whose
    // first key has not come yet adds nothing.
    std::string path() const {
        std::string p;
        for (const Level& l : levels_) {
            if (l.array) {
                p += '[';
                // The count of finished entries is also the zero-based index of the one being
                // read.
                p += std::to_string(l.count);
                p += ']';
            } else if (!l.keys.empty()) {
                if (!p.empty()) p += '.';
                p += l.key;
            }
        }
        return p.empty() ? "the top level" : p;
    }

private:
    struct Level {
        bool array;
        size_t count;
        std::string key;
        std::set<std::string> keys;
    };
    void valueDone() {
        // Object members are not counted. The list of levels is empty when the top value itself
        // has just ended.
        if (levels_.empty() || !levels_.back().array) return;
        // Refused as it is read: a huge array must not be built first.
        if (++levels_.back().count > Config::kMaxEntries) {
            levels_.pop_back();  // names the array, not its entry
            throw ConfigError(sourceName_ + ": " + path() + ": has more than " + std::to_string(Config::kMaxEntries) +
                              " entries");
        }
    }
    // A reference, so the name must outlive the tracker. fromText() passes its own parameter,
    // which does.
    const std::string& sourceName_;
    std::vector<Level> levels_;
};

// The game's own designer file, as the numbers a file that predates a field
// lacks; none when it cannot be read.
std::shared_ptr<const Json> shippedNumbers() {
    const FileRead file = readRegularFile(defaultConfigPath());
    if (file.result != FileRead::Result::Ok) return nullptr;
    // With exceptions switched off, bad JSON gives a discarded value. That is not an object, so
    // the test below turns it into "no defaults" and a broken shipped file does not stop another
    // file from loading.
    auto j = std::make_shared<Json>(Json::parse(file.text, nullptr, false));
    return j->is_object() ? j : nullptr;
}

}  // namespace

Config Config::fromText(const std::string& text, const std::string& sourceName) {
    Config c;
    c.path_ = sourceName;
    FieldTracker tracker(sourceName);
    // The tracker is declared outside the try block so that its position is still there when the
    // parser throws. The out_of_range handler must come before the one for Json::exception, its
    // base class, or it would not be reached.
    try {
        c.root_ = Json::parse(text, [&tracker](int depth, Json::parse_event_t event, Json& parsed) {
            (void)depth;
            return tracker.onEvent(event, parsed);
        });
    } catch (const Json::out_of_range&) {
        // The library's one range fault while parsing: a number beyond a double (1e400).
        throw ConfigError(sourceName + ": " + tracker.path() + ": is a number too large to hold");
    } catch (const Json::exception& e) {
        throw ConfigError(sourceName + ": not valid JSON (" + e.what() + ")");
    }
    if (!c.root_.is_object()) throw ConfigError(sourceName + ": the top level must be a JSON object");
    // The shipped file gets no fallback, so a field it lacks is reported as missing. The two paths
    // are compared as text.
    if (sourceName != defaultConfigPath()) c.defaults_ = shippedNumbers();
    return c;
}

// Public because eachOf(), a free function, reports through it too.
void Config::fail(std::string_view field, const std::string& why) const {
    throw ConfigError(path_ + ": " + std::string(field) + ": " + why);
}

// True also when just the shipped file holds the field. Asking does not count as reading: a key
// that is tested here but not fetched by a getter is still refused by rejectUnknownFields().
bool Config::has(std::string_view field) const { return find(root_, field) || (defaults_ && find(*defaults_, field)); }

// Walks one key per round, from the top object down. The result refers into root_ or the shipped
// tree, so it must not be kept longer than this Config.
const Json& Config::at(std::string_view field) const {
    const Json* j = &root_;
    size_t start = 0;
    while (true) {
        const size_t dot = field.find('.', start);
        const std::string key(
            field.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        // Names the parent, without its trailing dot: if "tuning" is 5, reading
        // "tuning.hammerModel" fails on "tuning". A section of the wrong type is an error and is
        // not replaced by the shipped one.
        if (!j->is_object()) fail(field.substr(0, start ? start - 1 : 0), "must be an object");
        auto it = j->find(key);
        if (it == j->end()) {
            // The fallback looks up the whole field from the top of the shipped tree, so one
            // absent leaf is filled in while its neighbours keep the file's own values.
            if (const Json* shipped = defaults_ ? find(*defaults_, field) : nullptr) {
                // Notes the parents as well: "a.b.c" adds "a", "a.b" and then the full path, the
                // same entries a hit in the file itself leaves.
                for (size_t d = field.find('.', start); d != std::string_view::npos; d = field.find('.', d + 1))
                    readFields_.emplace(field.substr(0, d));
                readFields_.emplace(field);
                return *shipped;
            }
            // Name the first absent level, e.g. "tuning" when the whole section is gone.
            fail(field.substr(0, dot), "is missing");
        }
        // Sections are noted on the way down. Without this, rejectUnread() would refuse "tuning"
        // itself before looking at its members.
        readFields_.emplace(field.substr(0, dot));
        j = &*it;
        if (dot == std::string_view::npos) return *j;
        start = dot + 1;
    }
}

// The same walk as at(), but it neither throws nor notes anything. Null means an absent key or a
// level on the way that is not an object.
const Json* Config::find(const Json& top, std::string_view field) {
    const Json* j = &top;
    size_t start = 0;
    while (true) {
        const size_t dot = field.find('.', start);
        const std::string key(
            field.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (!j->is_object()) return nullptr;
        auto it = j->find(key);
        if (it == j->end()) return nullptr;
        j = &*it;
        if (dot == std::string_view::npos) return j;
        start = dot + 1;
    }
}

void Config::rejectUnknownFields() const { rejectUnread(root_, ""); }

// Goes down into objects only; for an array, having read the field is enough. An unread section is
// reported under its own name, before its members are looked at.
void Config::rejectUnread(const Json& object, const std::string& prefix) const {
    for (const auto& [key, value] : object.items()) {
        const std::string field = prefix.empty() ? key : prefix + "." + key;
        if (!readFields_.count(field)) fail(field, "is not a known field");
        if (value.is_object()) rejectUnread(value, field);
    }
}

bool Config::boolean(std::string_view field) const {
    const Json& j = at(field);
    if (!j.is_boolean()) fail(field, "must be true or false");
    return j.get<bool>();
}

// Whole numbers are accepted too. Both bounds are inclusive, and field is the text used in the
// message, such as "CamPos[2][1]".
float Config::numberOf(const Json& j, const std::string& field, std::optional<float> min,
                       std::optional<float> max) const {
    if (!j.is_number()) fail(field, "must be a number");
    const double v = j.get<double>();
    if (!std::isfinite(v)) fail(field, "must be a finite number");
    // 1e39 fits a double but not a float. It has to be refused before the cast below, whose result
    // would be undefined.
    if (std::fabs(v) > std::numeric_limits<float>::max()) fail(field, j.dump() + " is too large a number");
    // Compared as the float the game keeps, so a bound written in the file is inside its range.
    const float f = static_cast<float>(v);
    // The float nearest 0.1 is slightly above the double 0.1, so comparing the double with a
    // minimum of 0.1f would refuse a file that says exactly 0.1.
    if ((min && f < *min) || (max && f > *max))
        fail(field, show(f) + " is outside " +
                        rangeText(min ? show(*min) : "", max ? show(*max) : "", min.has_value(), max.has_value()));
    return f;
}

int Config::integerOf(const Json& j, const std::string& field, std::optional<int> min, std::optional<int> max) const {
    // Goes by how the number is written: 3.0 and 1e3 are held as floating point and refused.
    if (!j.is_number_integer()) fail(field, "must be a whole number");
    // Above the signed range only unsigned numbers remain; they are all too large for any bound.
    const bool beyondSigned =
        j.is_number_unsigned() && j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<long long>::max());
    // A plain conversion would wrap, turning 18446744073709551615 into -1, which could pass a
    // maximum. The largest signed value fails a check below instead, and the message still prints
    // the number from the file.
    const long long v = beyondSigned ? std::numeric_limits<long long>::max() : j.get<long long>();
    if ((min && v < *min) || (max && v > *max))
        fail(field, j.dump() + " is outside " +
                        rangeText(min ? std::to_string(*min) : "", max ? std::to_string(*max) : "", min.has_value(),
                                  max.has_value()));
    // Reached by values that broke no given bound: 3000000000 with a minimum of 0 and no maximum
    // stops here.
    if (v < INT32_MIN || v > INT32_MAX) fail(field, j.dump() + " does not fit a 32-bit integer");
    return static_cast<int>(v);
}

int Config::integer(std::string_view field, std::optional<int> min, std::optional<int> max) const {
    return integerOf(at(field), std::string(field), min, max);
}

float Config::number(std::string_view field, std::optional<float> min, std::optional<float> max) const {
    return numberOf(at(field), std::string(field), min, max);
}

std::string Config::text(std::string_view field) const {
    const Json& j = at(field);
    if (!j.is_string()) fail(field, "must be a text");
    return j.get<std::string>();
}

// Components are checked in the order x, y, z, so the first bad one is named by its index.
Vec3 Config::vec3Of(const Json& j, const std::string& field, std::optional<float> min, std::optional<float> max) const {
    if (!j.is_array() || j.size() != 3) fail(field, "must be an array of 3 numbers [x, y, z]");
    return {numberOf(j[0], field + "[0]", min, max), numberOf(j[1], field + "[1]", min, max),
            numberOf(j[2], field + "[2]", min, max)};
}

Color Config::colorOf(const Json& j, const std::string& field) const {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        fail(field, "must be a colour [r, g, b] or [r, g, b, a] with values 0 to 1");
    Color c;
    c.r = numberOf(j[0], field + "[0]", 0.0f, 1.0f);
    c.g = numberOf(j[1], field + "[1]", 0.0f, 1.0f);
    c.b = numberOf(j[2], field + "[2]", 0.0f, 1.0f);
    // Three entries give an alpha of 1.
    c.a = j.size() == 4 ? numberOf(j[3], field + "[3]", 0.0f, 1.0f) : 1.0f;
    return c;
}

Vec3 Config::vec3(std::string_view field, std::optional<float> min, std::optional<float> max) const {
    return vec3Of(at(field), std::string(field), min, max);
}
Color Config::color(std::string_view field) const { return colorOf(at(field), std::string(field)); }

namespace {
// Calls f with each entry and its indexed path, in file order. Only the lower count is checked
// here; FieldTracker has already limited arrays in the loaded file. A minCount of 0 accepts an
// empty array.
template <class F>
void eachOf(const Config& c, const Json& j, std::string_view field, size_t minCount, F f) {
    if (!j.is_array()) c.fail(field, "must be an array");
    if (j.size() < minCount)
        c.fail(field, "has " + std::to_string(j.size()) + " entries, needs at least " + std::to_string(minCount));
    for (size_t i = 0; i < j.size(); ++i) f(j[i], std::string(field) + "[" + std::to_string(i) + "]");
}
}  // namespace

std::vector<float> Config::numbers(std::string_view field, size_t minCount, std::optional<float> min,
                                   std::optional<float> max) const {
    std::vector<float> out;
    eachOf(*this, at(field), field, minCount,
           [&](const Json& j, const std::string& f) { out.push_back(numberOf(j, f, min, max)); });
    return out;
}

std::vector<int> Config::integers(std::string_view field, size_t minCount, std::optional<int> min,
                                  std::optional<int> max) const {
    std::vector<int> out;
    eachOf(*this, at(field), field, minCount,
           [&](const Json& j, const std::string& f) { out.push_back(integerOf(j, f, min, max)); });
    return out;
}

// minCount counts whole vectors, not single numbers. eachOf() names the entry "CamPos[2]" and
// vec3Of() adds the component, giving "CamPos[2][1]".
std::vector<Vec3> Config::vec3s(std::string_view field, size_t minCount, std::optional<float> min,
                                std::optional<float> max) const {
    std::vector<Vec3> out;
    eachOf(*this, at(field), field, minCount,
           [&](const Json& j, const std::string& f) { out.push_back(vec3Of(j, f, min, max)); });
    return out;
}

std::vector<Color> Config::colors(std::string_view field, size_t minCount) const {
    std::vector<Color> out;
    eachOf(*this, at(field), field, minCount,
           [&](const Json& j, const std::string& f) { out.push_back(colorOf(j, f)); });
    return out;
}

std::vector<std::string> Config::texts(std::string_view field, size_t minCount) const {
    std::vector<std::string> out;
    eachOf(*this, at(field), field, minCount, [&](const Json& j, const std::string& f) {
        if (!j.is_string()) fail(f, "must be a text");
        out.push_back(j.get<std::string>());
    });
    return out;
}

}  // namespace rs
