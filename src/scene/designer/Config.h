#pragma once
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Color.h"
#include "platform/math/Vec3.h"
#include "platform/services/Json.h"
#include "scene/GameScene.h"

namespace rs {

// The designers' numbers (scene.json), checked as they are read: a wrong
// type, a short or overlong array or a value outside its editor range is a
// ConfigError naming the file and the field, e.g.
//   "assets/scene.json: tuning.hammerModel: 5 is outside its range 0 to 2".
// Fields are named by dotted paths from the top object. A key given twice is
// refused as the file is read; once every part has read its numbers,
// rejectUnknownFields() names a key nobody read (a misspelt field must not
// pass as the default). A field the file lacks (it was written before the
// field was added) takes the value of the game's own scene.json; one that
// file lacks too is missing.
class Config {
public:
    static Config load(const std::string& path);
    static Config fromText(const std::string& text, const std::string& sourceName);
    // The longest array a designer file may hold, and its largest size.
    static constexpr size_t kMaxEntries = 256;
    static constexpr uintmax_t kMaxBytes = 1u << 20;

    const std::string& path() const { return path_; }
    bool has(std::string_view field) const;

    bool boolean(std::string_view field) const;
    int integer(std::string_view field, std::optional<int> min = {}, std::optional<int> max = {}) const;
    float number(std::string_view field, std::optional<float> min = {}, std::optional<float> max = {}) const;
    std::string text(std::string_view field) const;
    // Each of x, y and z within min to max, where given.
    Vec3 vec3(std::string_view field, std::optional<float> min = {}, std::optional<float> max = {}) const;
    // [r, g, b] or [r, g, b, a], each 0..1.
    Color color(std::string_view field) const;
    std::vector<float> numbers(std::string_view field, size_t minCount, std::optional<float> min = {},
                               std::optional<float> max = {}) const;
    std::vector<int> integers(std::string_view field, size_t minCount, std::optional<int> min = {},
                              std::optional<int> max = {}) const;
    std::vector<Vec3> vec3s(std::string_view field, size_t minCount, std::optional<float> min = {},
                            std::optional<float> max = {}) const;
    std::vector<Color> colors(std::string_view field, size_t minCount) const;
    std::vector<std::string> texts(std::string_view field, size_t minCount) const;

    void rejectUnknownFields() const;

    [[noreturn]] void fail(std::string_view field, const std::string& why) const;

private:
    const Json& at(std::string_view field) const;
    static const Json* find(const Json& top, std::string_view field);
    void rejectUnread(const Json& object, const std::string& prefix) const;
    Vec3 vec3Of(const Json& j, const std::string& field, std::optional<float> min = {},
                std::optional<float> max = {}) const;
    Color colorOf(const Json& j, const std::string& field) const;
    float numberOf(const Json& j, const std::string& field, std::optional<float> min, std::optional<float> max) const;
    int integerOf(const Json& j, const std::string& field, std::optional<int> min, std::optional<int> max) const;

    std::string path_;
    Json root_;
    std::shared_ptr<const Json> defaults_;  // the shipped file's numbers; none when this is it
    mutable std::set<std::string> readFields_;
};

// Where the shipped designer files live.
std::string assetsDir();
std::string defaultConfigPath();

}  // namespace rs
