// The window's first frame beside a bare window's: the game's window build and
// a program that only opens a GLES 3 window of the same size, clears and swaps
// (bench/bare/window.cpp), started in turn on one display, so that neither
// pays for a new X server. Each is timed from its launch to the line it prints
// once its first frame is shown (the whole process), and by its own clock from
// main; then the medians and their ratios (goal: at most 1.3). The game's
// first frame is its window's black; the time to its first frame of play is
// set beside the bare window's too.
//   bench_start [RUNS]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Timing {
    double process = -1;   // launch to the line, by this program's clock
    double ownClock = -1;  // what the program says, from its main
    double played = -1;    // the game's own clock at its first frame of play
};

// Starts the program, reads its output up to the first-frame line (and, when
// asked, the line of the first frame of play), then ends it.
Timing firstFrame(const std::vector<std::string>& argv, bool untilPlayed = false) {
    int out[2];
    if (pipe(out) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Their warnings (no sound card here) are not the bench's.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    Timing t;
    if (spawned != 0) {
        close(out[0]);
        return t;
    }
    std::string text;
    char buf[512];
    const char* marker = "first frame shown ";
    const char* playedMarker = "game shown ";
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<size_t>(n));
        const size_t at = text.find(marker);
        if (t.process < 0 && at != std::string::npos && text.find('\n', at) != std::string::npos) {
            t.process = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            t.ownClock = std::atof(text.c_str() + at + std::strlen(marker));
            if (!untilPlayed) break;
        }
        const size_t played = text.find(playedMarker);
        if (played != std::string::npos && text.find('\n', played) != std::string::npos) {
            t.played = std::atof(text.c_str() + played + std::strlen(playedMarker));
            break;
        }
    }
    close(out[0]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return t;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    if (!std::getenv("DISPLAY")) {
        std::fputs("bench_start: needs a display (./run bench start gives it one)\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("ringsmith-start-" + std::to_string(getpid()));
    std::filesystem::create_directories(data);
    const std::vector<std::string> game{
        (dir / "ringsmith").string(), "--screen", "390x844", "--stats", "--data-dir", data.string()};
    const std::vector<std::string> bare{(dir / "bare_window").string()};
    std::vector<double> gameProcess, gameOwn, gamePlayed, bareProcess, bareOwn;
    // One of each in turn, so that the machine's load falls on both alike.
    for (int i = 0; i < runs; ++i) {
        const Timing b = firstFrame(bare);
        const Timing g = firstFrame(game, true);
        if (b.process < 0 || g.process < 0 || g.played < 0) {
            std::fputs("bench_start: a program showed no first frame\n", stderr);
            std::filesystem::remove_all(data);
            return 1;
        }
        bareProcess.push_back(b.process);
        bareOwn.push_back(b.ownClock);
        gameProcess.push_back(g.process);
        gameOwn.push_back(g.ownClock);
        gamePlayed.push_back(g.played);
    }
    std::filesystem::remove_all(data);
    const double gp = median(gameProcess), bp = median(bareProcess), go = median(gameOwn), bo = median(bareOwn);
    std::printf("start: first window frame, median of %d runs each, in turn on one display\n", runs);
    std::printf("  from launch: game %.1f ms, bare window %.1f ms, ratio %.2f (goal <= 1.3)\n", gp, bp, gp / bp);
    std::printf("  from main:   game %.1f ms, bare window %.1f ms, ratio %.2f\n", go, bo, go / bo);
    const double gg = median(gamePlayed);
    std::printf("  the game's first frame of play, from main: %.1f ms, %.2fx the bare window's first frame\n", gg,
                gg / bo);
    return 0;
}
