/*
 * Tests the designer file as the whole game reads it, from text on disk to the error a player
 * sees. Cases edit the shipped file, write it to a temporary path and pass it to
 * registerGameScene; an empty result means it was accepted, otherwise the message must start with
 * that path. Other tests walk the schema to try its limits against the loader, check how absent
 * fields are filled in, try oversized input, and run the real binary to check its exit status.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/scene/World.h"
#include "platform/services/Json.h"
#include "platform/services/TempDir.h"
#include "scene/GameScene.h"
#include "scene/designer/Config.h"

namespace rs {
namespace {

// Kept as text because some cases cannot be expressed in a parsed Json: a key given twice or a
// number such as 1e400 has to be in the characters themselves.
std::string shippedText() { return test::readFile(defaultConfigPath()); }

// Changes the first match and leaves later ones alone. Search strings include the shipped file's
// line breaks and indentation, so reformatting that file means updating them.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    // A search string that is not found fails the test here; otherwise the case would go on with
    // unedited text. ASSERT cannot be used, since it returns without a value and this function
    // returns a string.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A designer file of its own per test process.
std::string writeFile(const std::string& text) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("ringsmith-config-" + std::to_string(::getpid()) + ".json"))
            .string();
    // Calls within one process share the path, so each write replaces the last file and a load
    // must finish before the next write.
    test::writeFile(path, text);
    return path;
}

// What the whole loader says of the text; empty when every part takes it.
std::string loadError(const std::string& text, std::string* path = nullptr) {
    const std::string file = writeFile(text);
    // Set before the load, so the caller can build the expected message whether or not loading
    // throws.
    if (path) *path = file;
    World w;
    try {
        registerGameScene(w, file);
    } catch (const ConfigError& e) {
        return e.what();
    }
    return "";
}

TEST(DesignerFile, EveryBrokenValueIsOneMessageNamingTheField) {
    const std::string base = shippedText();
    struct Case {
        const char* what;
        // The complete edited file, made while the table is built.
        std::string text;
        const char* message;  // after "<file>: "
    };
    const Case cases[] = {
        {"beyond a double", replaced(base, "\"hammerScale\": 1.6", "\"hammerScale\": 1e400"),
         "tuning.hammerScale: is a number too large to hold"},
        {"beyond a double in a keyframe", replaced(base, "-7.6\n", "-1e400\n"),
         "director.CamPos[1][2]: is a number too large to hold"},
        {"beyond a float", replaced(base, "\"goldValue\": 0.05", "\"goldValue\": 1e39"),
         "tuning.goldValue: 1e+39 is too large a number"},
        {"beyond a float, negative", replaced(base, "\"fireworkDelay\": 0.15", "\"fireworkDelay\": -3.5e38"),
         "round.fireworkDelay: -3.5e+38 is too large a number"},
        {"largest unsigned", replaced(base, "\"RockCount\": 4", "\"RockCount\": 18446744073709551615"),
         "tuning.RockCount: 18446744073709551615 is outside its range 0 to 12"},
        {"largest unsigned, no range",
         replaced(base, "\"VibroValues\": [\n      0", "\"VibroValues\": [\n      18446744073709551615"),
         "tuning.VibroValues[0]: 18446744073709551615 does not fit a 32-bit integer"},
        {"beyond 32 bits", replaced(base, "\"VibroValues\": [\n      0", "\"VibroValues\": [\n      -2147483649"),
         "tuning.VibroValues[0]: -2147483649 does not fit a 32-bit integer"},
        {"key twice", replaced(base, "\"RockCount\": 4,", "\"RockCount\": 4, \"RockCount\": 5,"),
         "tuning.RockCount: is given twice"},
        {"section twice", replaced(base, "\"round\": {", "\"round\": {}, \"round\": {"), "round: is given twice"},
        {"misspelt key", replaced(base, "\"TEST_level_3\": false,", "\"TEST_level_3\": false, \"TEST_Ievel_3\": true,"),
         "director.TEST_Ievel_3: is not a known field"},
        {"unknown deep key", replaced(base, "\"girdleRadius\": 0.5,", "\"girdleRadius\": 0.5, \"girdleRadios\": 0.4,"),
         "stage34.gem.girdleRadios: is not a known field"},
        {"unknown section", replaced(base, "\"round\": {", "\"stage5\": {}, \"round\": {"),
         "stage5: is not a known field"},
        {"rocks that never break",
         replaced(base, "\"RockPartCount\": [\n      1,\n      2,\n      4",
                  "\"RockPartCount\": [\n      0,\n      0,\n      0"),
         "tuning.RockPartCount: needs at least one strength class that breaks 1 or more pieces off"},
        {"negative part count", replaced(base, "\"RockPartCount\": [\n      1", "\"RockPartCount\": [\n      -1"),
         "tuning.RockPartCount[0]: -1 is outside its range 0 to 100"},
        {"a flood of gold", replaced(base, "\"GoldPartCount\": [\n      1", "\"GoldPartCount\": [\n      100000"),
         "tuning.GoldPartCount[0]: 100000 is outside its range 0 to 50"},
        {"too many rocks", replaced(base, "\"RockCount\": 4", "\"RockCount\": 13"),
         "tuning.RockCount: 13 is outside its range 0 to 12"},
        {"a shell too fine to free", replaced(base, "\"fragments\": [\n        42", "\"fragments\": [\n        60"),
         "stage34.shell.fragments[0]: 60 is outside its range 12 to 50"},
    };
    for (const Case& c : cases) {
        std::string path;
        const std::string said = loadError(c.text, &path);
        // The path is filled in by the call above, so the comparison must come after it.
        EXPECT_EQ(said, path + ": " + c.message) << c.what;
    }
}

// These entries have no range, so a negative number and 2147483647, the largest 32-bit integer,
// must both load.
TEST(DesignerFile, AnyWholeNumberIsAVibration) {
    const std::string text = replaced(shippedText(), "\"VibroValues\": [\n      0,\n      1,\n      2",
                                      "\"VibroValues\": [\n      -7,\n      4,\n      2147483647");
    EXPECT_EQ(loadError(text), "");
}

// Every range the schema documents, at both edges and just beyond: the edges load,
// beyond them the field is named with the same range.
TEST(DesignerFile, TheSchemaRangesAreTheLoadersRanges) {
    const Json schema = Json::parse(test::readFile(assetsDir() + "/scene.schema.json"));
    const Json shipped = Json::parse(shippedText());
    int edges = 0;
    // Walks the schema beside the file; `at` points at the value the bounds apply to. In a
    // list the largest value goes first and the smallest last, which keeps ordered lists in order.
    std::function<void(const Json&, const Json::json_pointer&, const std::string&, bool, bool)> walk =
        [&](const Json& node, const Json::json_pointer& at, const std::string& field, bool low, bool high) {
            if (node.contains("properties"))
                for (const auto& [k, sub] : node["properties"].items())
                    walk(sub, at / k, field.empty() ? k : field + "." + k, low, high);
            if (node.contains("items")) {
                // Relies on the shipped list having at least one entry, as the size is unsigned
                // and 0 - 1 would wrap round.
                const size_t last = shipped.at(at).size() - 1;
                // With three entries, [0] gets the high edge and [2] the low one, while [1] is not
                // visited. With a single entry last is 0, so [0] takes both edges.
                walk(node["items"], at / 0, field + "[0]", low && last == 0, high);
                if (last > 0) walk(node["items"], at / last, field + "[" + std::to_string(last) + "]", low, false);
            }
            // Nodes without bounds end here. A node that has a minimum must have a maximum too,
            // since both are read from a const Json.
            if (!node.contains("minimum")) return;
            const Json lo = node["minimum"], hi = node["maximum"];
            // Sizes the step beyond an edge for real numbers, a thousandth of the range: for 1 to
            // 3 that tries 0.998 and 3.002. Whole numbers step by 1, so 0 to 12 tries -1 and 13.
            const double span = hi.get<double>() - lo.get<double>();
            const bool whole = node["type"] == "integer";
            auto load = [&](const Json& value) {
                // Starts from the shipped values each time, so the value under test is the one
                // difference.
                Json j = shipped;
                j[at] = value;
                return loadError(j.dump(2));
            };
            if (low) {
                EXPECT_EQ(load(lo), "") << field << " at " << lo;
                const Json below = whole ? Json(lo.get<long long>() - 1) : Json(lo.get<double>() - span * 1e-3);
                // Looks for the field's name with its colon and leaves the rest of the wording
                // open.
                EXPECT_NE(load(below).find(field + ": "), std::string::npos) << field << " at " << below;
                ++edges;
            }
            if (high) {
                EXPECT_EQ(load(hi), "") << field << " at " << hi;
                const Json above = whole ? Json(hi.get<long long>() + 1) : Json(hi.get<double>() + span * 1e-3);
                EXPECT_NE(load(above).find(field + ": "), std::string::npos) << field << " at " << above;
                ++edges;
            }
        };
    walk(schema, Json::json_pointer(), "", true, true);
    // Guards against a walk that finds nothing: if the schema's layout changed, the loop would
    // otherwise pass without trying a single edge.
    EXPECT_GT(edges, 30);
}

// A file written before a field was added takes the game's own value for it
// and loads; a field unknown to the game is still refused, and one the
// game's own file lacks as well is missing.
TEST(DesignerFile, AFieldTheFileLacksTakesTheShippedValue) {
    const Json shipped = Json::parse(shippedText());
    const struct {
        const char* what;
        std::function<void(Json&)> edit;
        // Null when the file is refused and there is nothing to read back.
        const char* field;  // read back through a Config of the edited text
        const char* error;  // of the whole loader; empty: it loads
    } cases[] = {
        {"a newer field", [](Json& j) { j["stage1"].erase("MaxDebris"); }, "stage1.MaxDebris", ""},
        {"a newer section", [](Json& j) { j.erase("stage34"); }, "stage34.pick.scale", ""},
        {"an unknown field beside it",
         [](Json& j) {
             // The absent MaxDebris is filled in without complaint, so the error is about the
             // misspelt key beside it.
             j["stage1"].erase("MaxDebris");
             j["stage1"]["MaxDebrs"] = 80;
         },
         nullptr, "stage1.MaxDebrs: is not a known field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json j = shipped;
        c.edit(j);
        std::string path;
        const std::string said = loadError(j.dump(2), &path);
        EXPECT_EQ(said, *c.error ? path + ": " + c.error : "");
        if (c.field) {
            const Config edited = Config::fromText(j.dump(), "old.json");
            // Both texts go through Config under names other than the game's own path, so the
            // value filled in for the edited one can be compared with the shipped one.
            EXPECT_EQ(edited.number(c.field), Config::fromText(shipped.dump(), "new.json").number(c.field));
        }
    }
    // The game's own file is the last word: what it lacks is missing.
    Json own = shipped;
    own["stage1"].erase("MaxDebris");
    // The name passed here makes the difference: the same gap under "old.json" is filled from the
    // shipped file, but under the game's own path there is nothing further to fall back on.
    // Parsing succeeds, and the error comes when the field is read.
    const Config config = Config::fromText(own.dump(), defaultConfigPath());
    try {
        config.number("stage1.MaxDebris");
        ADD_FAILURE() << "a field missing from the game's own file must be named";
    } catch (const ConfigError& e) {
        EXPECT_EQ(std::string(e.what()), defaultConfigPath() + ": stage1.MaxDebris: is missing");
    }
}

// Sizes no designer file comes near are refused before they cost memory.
TEST(DesignerFile, OverlongArraysAndHugeFilesAreRefused) {
    const std::string base = shippedText();
    std::string many = "0";
    // Starting from one zero, the loop adds kMaxEntries more, so the list is over the limit by one
    // even before the shipped entries that follow.
    for (size_t i = 1; i <= Config::kMaxEntries; ++i) many += ", 0";
    std::string path;
    const std::string overlong =
        loadError(replaced(base, "\"VibroValues\": [\n      0", "\"VibroValues\": [" + many), &path);
    EXPECT_EQ(overlong,
              path + ": tuning.VibroValues: has more than " + std::to_string(Config::kMaxEntries) + " entries");
    // Trailing spaces are legal JSON, so the size is the one reason to refuse this text.
    const std::string huge = base + std::string(Config::kMaxBytes, ' ');
    const std::string tooBig = loadError(huge, &path);
    EXPECT_EQ(tooBig, path + ": is " + std::to_string(huge.size()) + " bytes, more than a scene file's " +
                          std::to_string(Config::kMaxBytes));
}

TEST(DesignerFile, TheGameRefusesABrokenFileWithStatusTwo) {
    const std::string path = writeFile(replaced(shippedText(), "\"hammerScale\": 1.6", "\"hammerScale\": 1e400"));
    const std::string err = path + ".err";
    const std::string dataDir = path + ".data";
    // Runs the built game through the shell with its own data directory and sends stderr to a
    // file, so the message can be read afterwards.
    const std::string cmd = std::string(RINGSMITH_BINARY) + " --headless --frames 5 --data-dir " + dataDir +
                            " --config " + path + " 2>" + err;
    const int raw = std::system(cmd.c_str());
    const std::string said = test::readFile(err);
    // Clean-up comes after reading the output and before the ASSERT, which would leave the
    // function and the files behind.
    std::remove(err.c_str());
    std::filesystem::remove_all(dataDir);
    // std::system returns a wait status, not the exit code; WEXITSTATUS has meaning only when the
    // process ended by itself.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    // Compares all of stderr, so a second message or a stray warning would fail too.
    EXPECT_EQ(said, "ringsmith: " + path + ": tuning.hammerScale: is a number too large to hold\n");
}

}  // namespace
}  // namespace rs
