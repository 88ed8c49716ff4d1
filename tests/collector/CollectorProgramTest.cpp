// ./run analytics as a program: started, fed by headless games over HTTP,
// killed and started again on the same store.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "CollectorFixture.h"

extern char** environ;

namespace rs::collector {
namespace {

using testing::RunningCollector;
using testing::TempDir;

// errFd >= 0: the program's stderr goes there.
pid_t spawn(const std::vector<std::string>& args, int errFd = -1) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int freePort() {
    TempDir dir;
    RunningCollector probe(dir.path() + "/probe.sqlite");
    return probe.port;
}

// The collector program on a port, once it says it listens.
struct CollectorProgram {
    CollectorProgram(const std::string& store, int port) : port(port) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid = spawn({RINGSMITH_COLLECTOR, "--port", std::to_string(port), "--store", store}, fds[1]);
        ::close(fds[1]);
        std::string said;
        char c;
        while (said.find('\n') == std::string::npos && ::read(fds[0], &c, 1) == 1) said += c;
        ::close(fds[0]);
        listening = said.find("listening on http://127.0.0.1:" + std::to_string(port)) != std::string::npos;
    }
    ~CollectorProgram() {
        if (pid > 0) kill(SIGTERM);
    }
    int kill(int signal) {
        ::kill(pid, signal);
        const int status = waitFor(pid);
        pid = -1;
        return status;
    }
    nlohmann::json funnel() {
        httplib::Client c("127.0.0.1", port);
        const auto r = c.Get("/api/funnel");
        return r ? nlohmann::json::parse(r->body) : nlohmann::json{};
    }
    int port;
    pid_t pid = -1;
    bool listening = false;
};

int playRounds(const std::string& dataDir, int port, int rounds) {
    return waitFor(spawn({RINGSMITH_BINARY, "--headless", "--autoplay", "--rounds", std::to_string(rounds),
                          "--data-dir", dataDir, "--analytics-url", "http://127.0.0.1:" + std::to_string(port)}));
}

TEST(CollectorProgram, HeadlessGamesReachItAndAKilledOneLosesNothing) {
    TempDir dir;
    const std::string store = dir.path() + "/events.sqlite", game = dir.path() + "/game";
    const int port = freePort();
    auto collector = std::make_unique<CollectorProgram>(store, port);
    ASSERT_TRUE(collector->listening);
    ASSERT_EQ(playRounds(game, port, 2), 0);
    auto f = collector->funnel();
    EXPECT_EQ(f["rounds_started"], 2);
    EXPECT_EQ(f["rounds_complete"], 2);
    for (const auto& level : f["levels"]) EXPECT_EQ(level["complete"], 2) << level["name"];

    // Killed outright: the next round waits in the game's queue, and reaches
    // the collector once it is back and the game starts again.
    EXPECT_EQ(collector->kill(SIGKILL), 128 + SIGKILL);
    ASSERT_EQ(playRounds(game, port, 1), 0);
    collector = std::make_unique<CollectorProgram>(store, port);
    ASSERT_TRUE(collector->listening);
    EXPECT_EQ(collector->funnel()["rounds_started"], 2);
    ASSERT_EQ(playRounds(game, port, 1), 0);
    f = collector->funnel();
    EXPECT_EQ(f["rounds_started"], 4);
    EXPECT_EQ(f["rounds_complete"], 4);
    EXPECT_EQ(f["rounds_per_install"]["complete"].dump(), R"([{"installs":1,"rounds":4}])");
    EXPECT_EQ(collector->kill(SIGTERM), 0) << "a stop asked for is a clean end";
}

TEST(CollectorProgram, RefusesBadFlagsWithALineAndStatus2) {
    const struct {
        std::vector<std::string> args;
    } cases[] = {{{"--port", "0"}}, {{"--port", "http"}}, {{"--store"}}, {{"--verbose"}}};
    for (const auto& c : cases) {
        std::vector<std::string> args{RINGSMITH_COLLECTOR};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(waitFor(spawn(args)), 2) << c.args[0];
    }
}

}  // namespace
}  // namespace rs::collector
