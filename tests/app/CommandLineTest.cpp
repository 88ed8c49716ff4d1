#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "app/Options.h"

using namespace rs;

namespace {

struct RunResult {
    int status;
    std::string err;
};

// Runs the real binary and returns its exit status and stderr.
RunResult runBinary(const std::string& args) {
    // Tests of this file run side by side: each run gets a file of its own.
    static int runs = 0;
    const std::string errFile = (std::filesystem::temp_directory_path() /
                                 ("ringsmith-cli-err-" + std::to_string(::getpid()) + "-" + std::to_string(runs++) + ".txt"))
                                    .string();
    const std::string cmd = std::string(RINGSMITH_BINARY) + " " + args + " >/dev/null 2>" + errFile;
    const int raw = std::system(cmd.c_str());
    std::ifstream in(errFile);
    std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(errFile.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err};
}

}  // namespace

TEST(CommandLine, BadFlagsAreOneClearLineAndStatusTwo) {
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"--bogus", "ringsmith: unknown flag \"--bogus\" (see --help)\n"},
        {"--headless --frames", "ringsmith: --frames needs a value\n"},
        {"--headless --frames ten", "ringsmith: --frames needs a whole number, got \"ten\"\n"},
        {"--headless --dt 0", "ringsmith: --dt needs seconds between 0 and 1, got \"0\"\n"},
        {"--headless --screen 540", "ringsmith: --screen needs WxH, e.g. 540x960, got \"540\"\n"},
        {"--headless --rounds 0", "ringsmith: --rounds needs a number from 1 to 1000000\n"},
        {"--headless --frames 5 --input /no/such/script.txt",
         "ringsmith: /no/such/script.txt: cannot open input script\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = runBinary(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
}

TEST(CommandLine, HeadlessRunEndsNormallyAfterItsFrames) {
    const std::string dir = (std::filesystem::temp_directory_path() / "ringsmith-cli-data").string();
    std::filesystem::remove_all(dir);
    const RunResult r = runBinary("--headless --frames 30 --seed 3 --data-dir " + dir);
    EXPECT_EQ(r.status, 0) << r.err;
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, OptionsParseTheirValues) {
    const Options o = parseOptions({"--headless", "--frames", "120", "--dt", "0.02", "--seed", "9", "--screen",
                                    "390x844", "--rounds", "2", "--data-dir", "/tmp/x"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120u);
    EXPECT_FLOAT_EQ(o.frameTime(), 0.02f);
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.screenWidth, 390);
    EXPECT_EQ(o.screenHeight, 844);
    EXPECT_EQ(o.rounds, 2);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_FLOAT_EQ(parseOptions({}).frameTime(), 1.0f / 60);
}

namespace {
std::string framesOf(const std::string& analyticsPath) {
    // Event, number and frame of each line: what a replay must reproduce.
    std::ifstream in(analyticsPath);
    std::string line, out;
    while (std::getline(in, line)) out += line.substr(0, line.find(",\"time\"")) + "\n";
    return out;
}
}  // namespace

TEST(CommandLine, ARecordedAutoplayGameReplaysExactly) {
    const auto tmp = std::filesystem::temp_directory_path();
    const std::string a = (tmp / "ringsmith-replay-a").string(), b = (tmp / "ringsmith-replay-b").string();
    const std::string script = (tmp / "ringsmith-replay.txt").string();
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
    ASSERT_EQ(runBinary("--headless --autoplay --frames 2200 --seed 5 --record " + script + " --data-dir " + a).status, 0);
    ASSERT_EQ(runBinary("--headless --frames 2200 --seed 5 --input " + script + " --data-dir " + b).status, 0);
    const std::string played = framesOf(a + "/analytics.jsonl");
    EXPECT_GE(std::count(played.begin(), played.end(), '\n'), 4) << "the bot got past the pour";
    EXPECT_EQ(played, framesOf(b + "/analytics.jsonl"));
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
    std::remove(script.c_str());
}
