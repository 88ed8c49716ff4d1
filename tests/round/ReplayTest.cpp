// Recorded games played again through the real binary: the same touches on
// the same frames give the same analytics events and the same saved count.
// tests/round/fixtures/record.sh records them; games.txt lists them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/App.h"
#include "platform/services/TempDir.h"

namespace {

namespace fs = std::filesystem;
using rs::test::readFile;

const fs::path kFixtures = fs::path(RINGSMITH_ASSETS_DIR) / ".." / "tests" / "round" / "fixtures";

// One line of games.txt: the settings the game was recorded with, which the replay must repeat.
struct RecordedGame {
    std::string name;
    int seed = 0;
    bool freeing = false;
    bool mechanicDrill = false;
};

// gtest finds this by argument lookup and prints the game's name in messages instead of raw bytes.
void PrintTo(const RecordedGame& g, std::ostream* os) { *os << g.name; }

// Reads fields separated by spaces: name, seed, on for the freeing stage, mechanic for the drill
// scheme. Any other word in the last two places means false, and blank lines and those starting
// with # are skipped.
std::vector<RecordedGame> recordedGames() {
    std::vector<RecordedGame> games;
    std::ifstream in(kFixtures / "games.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        RecordedGame g;
        std::string freeing, scheme;
        fields >> g.name >> g.seed >> freeing >> scheme;
        g.freeing = freeing == "on";
        g.mechanicDrill = scheme == "mechanic";
        games.push_back(g);
    }
    return games;
}

// One event per line, without the wall-clock field.
std::vector<nlohmann::json> events(const fs::path& p) {
    std::vector<nlohmann::json> out;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        nlohmann::json e = nlohmann::json::parse(line);
        // It differs from run to run, while the rest of an event, its frame included, must match
        // exactly.
        e.erase("realtime");
        out.push_back(e);
    }
    return out;
}

// A recorded game's designer file (its switches applied) in a folder of its
// own, and the events it must play again.
struct ReplaySetup {
    fs::path dir;
    std::vector<nlohmann::json> want;
    uint64_t frameCap = 0;  // a replay that drifts may never finish its rounds: a minute past the recording ends it
};

ReplaySetup setUp(const RecordedGame& g, const std::string& kind) {
    ReplaySetup r;
    r.dir = fs::temp_directory_path() / ("ringsmith-" + kind + "-" + std::to_string(::getpid()) + "-" + g.name);
    fs::remove_all(r.dir);
    fs::create_directories(r.dir);
    nlohmann::json config = nlohmann::json::parse(readFile(fs::path(RINGSMITH_ASSETS_DIR) / "scene.json"));
    config["director"]["TEST_level_3"] = g.freeing;
    config["stage2"]["mechanicType"] = g.mechanicDrill;
    std::ofstream(r.dir / "scene.json") << config.dump(2);
    r.want = events(kFixtures / (g.name + ".analytics.jsonl"));
    if (!r.want.empty()) r.frameCap = r.want.back().at("frame").get<uint64_t>() + 3600;
    return r;
}

void expectSameEvents(const ReplaySetup& r) {
    const std::vector<nlohmann::json> got = events(r.dir / "data" / "analytics.jsonl");
    for (size_t i = 0; i < r.want.size() && i < got.size(); ++i) ASSERT_EQ(got[i], r.want[i]) << "event " << i;
    EXPECT_EQ(got.size(), r.want.size());
}

class Replay : public ::testing::TestWithParam<RecordedGame> {};

TEST_P(Replay, SameEventsOnSameFramesAndSameSavedCount) {
    const RecordedGame& g = GetParam();
    const ReplaySetup r = setUp(g, "replay");
    ASSERT_FALSE(r.want.empty());
    const std::string cmd = std::string(RINGSMITH_BINARY) + " --headless --rounds 3 --frames " +
                            std::to_string(r.frameCap) + " --seed " + std::to_string(g.seed) + " --input " +
                            (kFixtures / (g.name + ".input")).string() + " --config " +
                            (r.dir / "scene.json").string() + " --data-dir " + (r.dir / "data").string() + " >" +
                            (r.dir / "out.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readFile(r.dir / "out.txt");

    expectSameEvents(r);
    const nlohmann::json prefs = nlohmann::json::parse(readFile(r.dir / "data" / "prefs.json"));
    EXPECT_EQ(prefs.at("sv").get<std::string>(), "{\"level\":3}");
    fs::remove_all(r.dir);
}

// The browser builds the game a step a frame before its first frame of play:
// built that way, in this process, each recorded game plays the same events on
// the same frames.
TEST_P(Replay, BuiltStepByStepThePlayIsTheSame) {
    const RecordedGame& g = GetParam();
    const ReplaySetup r = setUp(g, "steps");
    ASSERT_FALSE(r.want.empty());

    rs::Options o;
    o.headless = true;
    o.rounds = 3;
    o.frames = r.frameCap;
    o.seed = static_cast<uint64_t>(g.seed);
    o.input = (kFixtures / (g.name + ".input")).string();
    o.config = (r.dir / "scene.json").string();
    o.dataDir = (r.dir / "data").string();
    {
        rs::App app(rs::App::StepByStep{}, o);
        int steps = 0;
        while (app.buildStep()) {
            ++steps;
            ASSERT_EQ(app.world().sceneLoads(), 0) << "the scene counted as loaded before its last step";
        }
        EXPECT_GT(steps, 10) << "built in one piece";
        EXPECT_EQ(app.world().sceneLoads(), 1);
        EXPECT_EQ(app.framesRun(), 0u);
        while (app.frame(o.frameTime())) {}
    }
    expectSameEvents(r);
    fs::remove_all(r.dir);
}

// gtest allows only letters, digits and underscores in these names, so a-b becomes a_b. Two games
// differing only in that character would clash.
INSTANTIATE_TEST_SUITE_P(RecordedGames, Replay, ::testing::ValuesIn(recordedGames()), [](const auto& info) {
    std::string n = info.param.name;
    for (char& c : n)
        if (c == '-') c = '_';
    return n;
});

}  // namespace
