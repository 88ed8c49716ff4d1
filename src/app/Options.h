#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rs {

// Command-line flags of the app. A bad flag is a UsageError (exit status 2).
struct Options {
    bool headless = false;
    bool autoplay = false;
    bool help = false;
    bool stats = false;
    bool demo = false;        // the renderer's demo scene instead of the game (window only)
    bool strayInput = false;  // random extra pointer events on top of the input
    int rounds = 0;           // 0: no limit
    uint64_t frames = 0;      // 0: no limit
    // The longest frame the game steps: a longer one (a hitch of the real
    // clock) is played as this long, so --dt takes no more.
    static constexpr double kLongestFrame = 1.0 / 3.0;
    std::optional<double> dt;  // fixed frame time
    uint64_t seed = 1;
    std::string dataDir;  // empty: the user's data directory
    std::string config;   // empty: assets/scene.json
    std::string input;
    std::string record;
    int screenWidth = 540, screenHeight = 960;
    std::string screenshot;
    std::vector<uint64_t> atFrames{0};  // ascending; several make one file each
    std::string skipTo;                 // a stage whose row in the round accepts it
    bool watch = false;                 // reload the designer file when it changes (window only)
    bool reducedMotion = false;         // gentler camera shake and flashes
    std::string analyticsUrl;           // a collector to send the events to; empty: none
    // The designer file's hash for analytics when it came as bytes (a browser
    // link's); else the file at its path is hashed.
    std::string designerFileHash;

    // The file of a screenshot: FILE as given for one frame, FILE-N.png for several.
    std::string screenshotPath(uint64_t frame) const;

    float frameTime() const { return static_cast<float>(dt.value_or(1.0 / 60.0)); }
};

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Options parseOptions(const std::vector<std::string>& args);
// http[s]://HOST[:PORT][/PATH] with no user, password, query or fragment; else why not.
std::string analyticsUrlProblem(const std::string& url);
std::string usageText();

}  // namespace rs
