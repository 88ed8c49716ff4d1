/*
 * Reads a scene file as JSON and hands out checked, typed values by dotted field names such as
 * "tuning.speed". load() reads the text and passes it to fromText(), which parses it into root_.
 * The getters find a value with at() and check its type, and its range where one is given; the
 * list getters do so for each entry through eachOf(). A failed check ends in a ConfigError that
 * names the source and, from a getter, the field, so callers need not test what they get back.
 */
#include "scene/Config.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace rs {
namespace {

// Stream output keeps messages short: 0.5 is shown as "0.5", where std::to_string would give
// "0.500000".
std::string show(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Called with at least one bound present, so the last line needs no test. Bounds 0 and 1 give "its
// range 0 to 1".
std::string rangeText(const std::string& lo, const std::string& hi, bool hasLo, bool hasHi) {
    if (hasLo && hasHi) return "its range " + lo + " to " + hi;
    if (hasLo) return "its minimum " + lo;
    return "its maximum " + hi;
}

}  // namespace

// A directory compiled in wins; without it the path is relative to the working directory.
std::string assetsDir() {
#ifdef RINGSMITH_ASSETS_DIR
    return RINGSMITH_ASSETS_DIR;
#else
    return "assets";
#endif
}

std::string defaultConfigPath() { return assetsDir() + "/scene.json"; }

// Binary mode keeps the bytes as they are. An empty file reaches fromText() as empty text and
// fails there as invalid JSON.
Config Config::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ConfigError(path + ": cannot open the scene file");
    std::stringstream ss;
    ss << in.rdbuf();
    return fromText(ss.str(), path);
}

Config Config::fromText(const std::string& text, const std::string& sourceName) {
    Config c;
    c.path_ = sourceName;
    try {
        c.root_ = Json::parse(text);
    } catch (const Json::parse_error& e) {
        throw ConfigError(sourceName + ": not valid JSON (" + e.what() + ")");
    }
    // at() and has() walk down from root_ by key, so anything but an object is turned away here.
    if (!c.root_.is_object()) throw ConfigError(sourceName + ": the top level must be a JSON object");
    return c;
}

// Always throws, and the callers rely on that: the code after a failed check would otherwise use
// the bad value.
void Config::fail(std::string_view field, const std::string& why) const {
    throw ConfigError(path_ + ": " + std::string(field) + ": " + why);
}

// Walks the levels without throwing. For "tuning.speed" the first key is characters 0 to 5, then
// start becomes 7 and "speed" is the last key. An absent level, or a parent that is not an object,
// gives false; a null value still counts as present.
bool Config::has(std::string_view field) const {
    const Json* j = &root_;
    size_t start = 0;
    while (start <= field.size()) {
        const size_t dot = field.find('.', start);
        const std::string key(field.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (!j->is_object() || !j->contains(key)) return false;
        j = &(*j)[key];
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
    return true;
}

const Json& Config::at(std::string_view field) const {
    const Json* j = &root_;
    size_t start = 0;
    while (true) {
        const size_t dot = field.find('.', start);
        const std::string key(field.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        // Names the level above: for "a.b.c" with a number at a.b, start is 4 and the message says
        // "a.b".
        if (!j->is_object()) fail(field.substr(0, start ? start - 1 : 0), "must be an object");
        auto it = j->find(key);
        // Name the first absent level, e.g. "tuning" when the whole section is gone.
        if (it == j->end()) fail(field.substr(0, dot), "is missing");
        j = &*it;
        if (dot == std::string_view::npos) return *j;
        start = dot + 1;
    }
}

bool Config::boolean(std::string_view field) const {
    const Json& j = at(field);
    if (!j.is_boolean()) fail(field, "must be true or false");
    return j.get<bool>();
}

float Config::numberOf(const Json& j, const std::string& field, std::optional<float> min,
                       std::optional<float> max) const {
    if (!j.is_number()) fail(field, "must be a number");
    const double v = j.get<double>();
    if (!std::isfinite(v)) fail(field, "must be a finite number");
    if ((min && v < *min) || (max && v > *max))
        fail(field, show(static_cast<float>(v)) + " is outside " +
                        rangeText(min ? show(*min) : "", max ? show(*max) : "", min.has_value(), max.has_value()));
    return static_cast<float>(v);
}

int Config::integerOf(const Json& j, const std::string& field, std::optional<int> min, std::optional<int> max) const {
    // A number written as 3.0 is refused, as it is stored as floating point.
    if (!j.is_number_integer()) fail(field, "must be a whole number");
    const long long v = j.get<long long>();
    if ((min && v < *min) || (max && v > *max))
        fail(field, std::to_string(v) + " is outside " +
                        rangeText(min ? std::to_string(*min) : "", max ? std::to_string(*max) : "", min.has_value(),
                                  max.has_value()));
    // Checked in 64 bits before the cast: 3000000000 with no maximum fails here instead of
    // wrapping.
    if (v < INT32_MIN || v > INT32_MAX) fail(field, "does not fit a 32-bit integer");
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

Vec3 Config::vec3Of(const Json& j, const std::string& field) const {
    if (!j.is_array() || j.size() != 3) fail(field, "must be an array of 3 numbers [x, y, z]");
    // Each part is checked under its own name, so a text in the middle is reported as field[1].
    return {numberOf(j[0], field + "[0]", {}, {}), numberOf(j[1], field + "[1]", {}, {}),
            numberOf(j[2], field + "[2]", {}, {})};
}

Color Config::colorOf(const Json& j, const std::string& field) const {
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        fail(field, "must be a colour [r, g, b] or [r, g, b, a] with values 0 to 1");
    Color c;
    c.r = numberOf(j[0], field + "[0]", 0.0f, 1.0f);
    c.g = numberOf(j[1], field + "[1]", 0.0f, 1.0f);
    c.b = numberOf(j[2], field + "[2]", 0.0f, 1.0f);
    // Without a fourth value alpha is 1, so [1, 0.5, 0] becomes (1, 0.5, 0, 1).
    c.a = j.size() == 4 ? numberOf(j[3], field + "[3]", 0.0f, 1.0f) : 1.0f;
    return c;
}

Vec3 Config::vec3(std::string_view field) const { return vec3Of(at(field), std::string(field)); }
Color Config::color(std::string_view field) const { return colorOf(at(field), std::string(field)); }

namespace {
// Calls f with every entry and its indexed name, such as "sizes[2]", so that an error points at
// the entry. A minCount of 0 lets an empty array through.
template <class F>
void eachOf(const Config& c, const Json& j, std::string_view field, size_t minCount, F f) {
    if (!j.is_array()) c.fail(field, "must be an array");
    if (j.size() < minCount)
        c.fail(field, "has " + std::to_string(j.size()) + " entries, needs at least " + std::to_string(minCount));
    for (size_t i = 0; i < j.size(); ++i) f(j[i], std::string(field) + "[" + std::to_string(i) + "]");
}
}  // namespace

// min and max bound each entry, not the count.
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

std::vector<Vec3> Config::vec3s(std::string_view field, size_t minCount) const {
    std::vector<Vec3> out;
    eachOf(*this, at(field), field, minCount, [&](const Json& j, const std::string& f) { out.push_back(vec3Of(j, f)); });
    return out;
}

std::vector<Color> Config::colors(std::string_view field, size_t minCount) const {
    std::vector<Color> out;
    eachOf(*this, at(field), field, minCount, [&](const Json& j, const std::string& f) { out.push_back(colorOf(j, f)); });
    return out;
}

std::vector<std::string> Config::texts(std::string_view field, size_t minCount) const {
    std::vector<std::string> out;
    eachOf(*this, at(field), field, minCount, [&](const Json& j, const std::string& f) {
        // fail() gets f, the entry's name, not the whole field's.
        if (!j.is_string()) fail(f, "must be a text");
        out.push_back(j.get<std::string>());
    });
    return out;
}

}  // namespace rs
