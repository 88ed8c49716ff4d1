/*
 * Covers where the game keeps its data, first through the pure rule that turns two environment
 * values into a directory, then by running the real binary through a shell under a controlled
 * environment. The runs are judged by exit status, stderr text and the files left behind. Every
 * run works inside a fresh TempDir, and its stderr goes to a file next to the directories under
 * inspection, so the capture itself never makes them non-empty.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "app/DataDir.h"
#include "platform/services/Prefs.h"
#include "platform/services/TempDir.h"

using namespace rs;
using namespace rs::test;
namespace fs = std::filesystem;

namespace {

// status is the exit code, or -1 when the shell did not exit normally.
struct GameRun {
    int status;
    std::string err;
};

// The real binary in `cwd` with the given environment prefix, stderr kept.
GameRun runGame(const TempDir& d, const std::string& cwd, const std::string& env, const std::string& args) {
    const std::string errFile = d.file("stderr.txt");
    const std::string cmd =
        "cd '" + cwd + "' && env " + env + " " + RINGSMITH_BINARY + " " + args + " >/dev/null 2>'" + errFile + "'";
    // The shell splits env and args into words, so one string can carry several flags; the paths
    // are in single quotes and must not contain one themselves.
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(errFile)};
}

}  // namespace

TEST(DataDir, FollowsTheXdgRules) {
    // A null pointer stands for an unset variable and "" for one that is set but empty. Both count
    // like a relative path: "data" with home "/home/p" falls through to the home directory.
    const struct {
        const char* xdg;
        const char* home;
        std::string dir;
    } cases[] = {
        {"/data", "/home/p", "/data/ringsmith"},
        {nullptr, "/home/p", "/home/p/.local/share/ringsmith"},
        {"", "/home/p", "/home/p/.local/share/ringsmith"},
        {"data", "/home/p", "/home/p/.local/share/ringsmith"},  // relative: ignored
        {"./data", "/home/p", "/home/p/.local/share/ringsmith"},
        {"/data", nullptr, "/data/ringsmith"},
        {nullptr, nullptr, ""},
        {"", "", ""},
        {"data", "home", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dataDirFrom(c.xdg, c.home), c.dir)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(DataDir, WithoutHomeTheGameSaysSoAndWritesNothingWhereItStarted) {
    TempDir d;
    const std::string cwd = d.file("cwd");
    fs::create_directory(cwd);
    const GameRun r = runGame(d, cwd, "-u HOME -u XDG_DATA_HOME", "--headless --frames 30");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err,
              "ringsmith: warning: no data directory: HOME and XDG_DATA_HOME are unset or relative; progress is not "
              "saved this run (--data-dir DIR keeps it)\n");
    EXPECT_TRUE(fs::is_empty(cwd));
    // Taken as it stands, "data" would have become a folder inside cwd, so the emptiness check
    // shows that it was ignored.
    const GameRun relative = runGame(d, cwd, "-u HOME XDG_DATA_HOME=data", "--headless --frames 30");
    EXPECT_EQ(relative.status, 0) << relative.err;
    EXPECT_TRUE(fs::is_empty(cwd));
}

TEST(DataDir, ASecondGameOnOneDirectoryPlaysWithoutSaving) {
    TempDir d;
    const std::string dir = d.file("data");
    fs::create_directory(dir);
    FilePrefs first(dir + "/prefs.json");  // holds the directory like a running game
    first.set("sv", "{\"level\":3}");
    // With level 3 stored, the round this game completes is number 4, which is what the analytics
    // line is searched for at the end.
    const GameRun r = runGame(d, d.path.string(), "", "--headless --autoplay --rounds 1 --dt 0.1 --data-dir " + dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "ringsmith: warning: another game is using " + dir +
                         "; this one plays without saving progress until that game ends\n");
    // The value is itself JSON text kept as a string, hence the doubled escaping.
    EXPECT_EQ(readFile(dir + "/prefs.json"), "{\"sv\":\"{\\\"level\\\":3}\"}");
    first.set("sv", "{\"level\":4}");
    EXPECT_EQ(readFile(dir + "/prefs.json"), "{\"sv\":\"{\\\"level\\\":4}\"}");
    // The second game's round still went to the analytics.
    EXPECT_NE(readFile(dir + "/analytics.jsonl").find("\"event\":\"round_complete\",\"round\":4"), std::string::npos);
}
