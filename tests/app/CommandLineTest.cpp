#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Options.h"

using namespace rs;

namespace {

// A path of this test process's own: other checkouts run the same tests on this machine.
std::string tempPath(const std::string& name) {
    // Two calls with the same name give the same path within one process, so each test needs names
    // of its own. With process id 4211, "replay.txt" becomes ringsmith-4211-replay.txt.
    return (std::filesystem::temp_directory_path() / ("ringsmith-" + std::to_string(::getpid()) + "-" + name)).string();
}

struct RunResult {
    // The exit code, or -1 when the command did not exit normally.
    int status;
    std::string err;
};

// Runs the real binary and returns its exit status and stderr.
RunResult runBinary(const std::string& args) {
    // Tests of this file run side by side: each run gets a file of its own.
    static int runs = 0;
    // The counter is static, so it runs on across the tests of this process: cli-err-0.txt, then
    // cli-err-1.txt.
    const std::string errFile = tempPath("cli-err-" + std::to_string(runs++) + ".txt");
    // The shell splits args: '' arrives as an empty argument, which the cases with empty values
    // rely on, and a path with a space in it would arrive as two arguments.
    const std::string cmd = std::string(RINGSMITH_BINARY) + " " + args + " >/dev/null 2>" + errFile;
    // system() waits for the command, so stderr is complete when it is read below. It returns a
    // wait status rather than the exit code; the macros in the return line decode it.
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
        {"--headless --dt 0", "ringsmith: --dt needs seconds from 0.0001 to 0.3333, got \"0\"\n"},
        {"--headless --dt 1e-46", "ringsmith: --dt needs seconds from 0.0001 to 0.3333, got \"1e-46\"\n"},
        {"--headless --dt 0.00009", "ringsmith: --dt needs seconds from 0.0001 to 0.3333, got \"0.00009\"\n"},
        {"--headless --dt nan", "ringsmith: --dt needs seconds from 0.0001 to 0.3333, got \"nan\"\n"},
        // Longer frames are stepped as a third of a second: a longer --dt would not be what is played.
        {"--headless --dt 0.5", "ringsmith: --dt needs seconds from 0.0001 to 0.3333, got \"0.5\"\n"},
        {"--headless --dt 0x1p-3", "ringsmith: --dt needs seconds from 0.0001 to 0.3333, got \"0x1p-3\"\n"},
        {"--headless --dt ' 0.2'", "ringsmith: --dt needs seconds from 0.0001 to 0.3333, got \" 0.2\"\n"},
        {"--headless --dt 0.2e", "ringsmith: --dt needs seconds from 0.0001 to 0.3333, got \"0.2e\"\n"},
        {"--headless --dt inf", "ringsmith: --dt needs seconds from 0.0001 to 0.3333, got \"inf\"\n"},
        {"--headless --screen 540", "ringsmith: --screen needs WxH, e.g. 540x960, got \"540\"\n"},
        {"--headless --rounds 0", "ringsmith: --rounds needs a number from 1 to 1000000\n"},
        {"--headless --frames 5 --input /no/such/script.txt",
         "ringsmith: /no/such/script.txt: cannot open input script\n"},
        {"--headless --frames 5 --seed 1 --seed 2", "ringsmith: --seed is given twice\n"},
        {"--headless --headless --frames 5", "ringsmith: --headless is given twice\n"},
        {"-h --help", "ringsmith: --help is given twice\n"},
        {"--headless --frames 5 --data-dir ''", "ringsmith: --data-dir needs a value, got an empty one\n"},
        {"--headless --frames 5 --config ''", "ringsmith: --config needs a value, got an empty one\n"},
        {"--headless --frames 5 --record ''", "ringsmith: --record needs a value, got an empty one\n"},
        {"--headless --frames 5 --input /", "ringsmith: --input needs a file, but / is a directory\n"},
        {"--headless --frames 5 --config /", "ringsmith: --config needs a file, but / is a directory\n"},
        {"--headless --frames 5 --screenshot x.png",
         "ringsmith: --screenshot needs a window; it cannot be combined with --headless\n"},
        {"--headless --frames 5 --demo", "ringsmith: --demo needs a window; it cannot be combined with --headless\n"},
        {"--headless --autoplay --skip-to drilling",
         "ringsmith: --skip-to needs a window: with --headless nobody can take over from the bot\n"},
        {"--headless --frames 5 --watch", "ringsmith: --watch needs a window; it cannot be combined with --headless\n"},
        {"--watch --input x.txt", "ringsmith: --watch and --input cannot be combined\n"},
        {"--watch --watch", "ringsmith: --watch is given twice\n"},
        {"--headless --frames 5 --analytics-url ftp://127.0.0.1",
         "ringsmith: --analytics-url needs http://HOST[:PORT][/PATH] or https://..., got \"ftp://127.0.0.1\"\n"},
        {"--headless --frames 5 --analytics-url http://collector:s3cret@host",
         "ringsmith: --analytics-url must not hold a user or password: needs http://HOST[:PORT][/PATH] or "
         "https://..., got \"http://collector:s3cret@host\"\n"},
        {"--headless --frames 5 --analytics-url http://host:99999",
         "ringsmith: --analytics-url needs http://HOST[:PORT][/PATH] or https://..., got \"http://host:99999\"\n"},
        {"--headless --frames 5 --analytics-url 'http://host/?a=1'",
         "ringsmith: --analytics-url needs http://HOST[:PORT][/PATH] or https://..., got \"http://host/?a=1\"\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = runBinary(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
}

TEST(CommandLine, HeadlessStatsGiveOneLinePerRound) {
    const std::string dir = tempPath("stats-data");
    std::filesystem::remove_all(dir);
    // Stray events on top of the bot: the round still ends, and the report
    // names the round that the frame limit cut short.
    const RunResult r =
        runBinary("--headless --autoplay --stray-input --stats --rounds 2 --frames 5000 --data-dir " + dir);
    EXPECT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match only at the start of the text, so this is a starts-with
    // test.
    EXPECT_EQ(r.err.rfind("stats: round 1 done: ", 0), 0u) << r.err;
    // The leading newline in the pattern ties it to the start of a later line.
    EXPECT_NE(r.err.find("\nstats: round 2 unfinished: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" objects at start, "), std::string::npos) << r.err;
    // Two newlines for two rounds: nothing else may be printed to stderr.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    std::filesystem::remove_all(dir);
}

// Runs that reach their end but could not do all they were asked: one line
// that says what, and a status other than 0.
TEST(CommandLine, WhatARunCouldNotDoIsOneLineAndItsStatus) {
    const std::string script = tempPath("nul-script.txt");
    {
        std::ofstream out(script, std::ios::binary);
        out << "3 do" << '\0' << "wn\x1b[2J 1 2\n";
    }
    const std::string dir = tempPath("status-data");
    std::filesystem::remove_all(dir);
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"--headless --frames 5 --record /dev/full --data-dir " + dir, 1,
         "ringsmith: warning: cannot write record file /dev/full (No space left on device); lines are being lost\n"
         "ringsmith: error: the record file /dev/full is incomplete: some lines could not be written\n"},
        {"--headless --frames 5 --input " + script, 2,
         "ringsmith: " + script +
             ":1: unknown event \"do\\x00wn\\x1b[2J\" (expected \"FRAME down|move|up|cancel X Y\")\n"},
        {"--headless --frames 5 --data-dir /proc/no-such-folder", 0,
         "ringsmith: warning: cannot make the data folder /proc/no-such-folder (No such file or directory); progress "
         "is not saved this run (--data-dir DIR keeps it elsewhere)\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = runBinary(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_EQ(r.err, c.message) << c.args;
    }
    std::filesystem::remove(script);
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, HeadlessRunEndsNormallyAfterItsFrames) {
    const std::string dir = tempPath("cli-data");
    std::filesystem::remove_all(dir);
    // The data directory keeps the run away from the user's own progress. The 30 frames are what
    // ends it, as no bot plays here.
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
    for (const char* url : {"http://127.0.0.1:8090", "https://play.example/collector/", "http://[::1]:8090"})
        EXPECT_EQ(parseOptions({"--analytics-url", url}).analyticsUrl, url);
}

namespace {
// Cuts each line just before its time field, so {"a":1,"time":2.5} becomes {"a":1. A line without
// that field is kept whole, since find then returns npos.
std::string framesOf(const std::string& analyticsPath) {
    // Event, number and frame of each line: what a replay must reproduce.
    std::ifstream in(analyticsPath);
    std::string line, out;
    while (std::getline(in, line)) out += line.substr(0, line.find(",\"time\"")) + "\n";
    // A file that cannot be opened gives an empty string, so two absent files would compare equal;
    // the caller has to check that there is something in it.
    return out;
}
}  // namespace

TEST(CommandLine, ARecordedAutoplayGameReplaysExactly) {
    const std::string a = tempPath("replay-a"), b = tempPath("replay-b");
    const std::string script = tempPath("replay.txt");
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
    // Both runs share seed and frame count; only the source of input differs, the bot here and the
    // recorded script below. Separate data directories keep the second run from starting with the
    // first one's progress and from adding to its analytics.
    const RunResult recorded =
        runBinary("--headless --autoplay --frames 2200 --seed 5 --record " + script + " --data-dir " + a);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    const RunResult replayed = runBinary("--headless --frames 2200 --seed 5 --input " + script + " --data-dir " + b);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    const std::string played = framesOf(a + "/analytics.jsonl");
    // At least four events must be there, which also stops two empty results from passing as an
    // exact replay.
    EXPECT_GE(std::count(played.begin(), played.end(), '\n'), 4) << "the bot got past the pour";
    EXPECT_EQ(played, framesOf(b + "/analytics.jsonl"));
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
    std::remove(script.c_str());
}
