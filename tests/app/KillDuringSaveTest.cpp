#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/SpawnProgram.h"
#include "platform/services/TempDir.h"

using namespace rs::test;
namespace fs = std::filesystem;

extern char** environ;

// Kills the real game with SIGKILL at each step of a save and checks that the
// progress file is then always the old value or the new one, and that the next
// start reads it without complaint. The kills are timed by the file system's
// own notifications of the save's steps, so they land inside the save whatever
// the machine's speed; only the spread within a step depends on timing, and
// every outcome of that spread must pass.
namespace {

std::string record(int level) { return "{\"sv\":\"{\\\"level\\\":" + std::to_string(level) + "}\"}"; }

// The steps of one save as seen from outside, in order.
enum Step { Created, Written, Closed, Renamed, kSteps };

int stepOf(const inotify_event& e) {
    const std::string name = e.len ? e.name : "";
    const bool temporary = name.rfind("prefs.json.tmp", 0) == 0;
    if (temporary && (e.mask & IN_CREATE)) return Created;
    if (temporary && (e.mask & IN_MODIFY)) return Written;
    if (temporary && (e.mask & IN_CLOSE_WRITE)) return Closed;
    if (name == "prefs.json" && (e.mask & IN_MOVED_TO)) return Renamed;
    return -1;
}

pid_t spawnGame(const std::vector<std::string>& args, const std::string& errFile) {
    std::vector<std::string> all{RINGSMITH_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    return spawnProgram(std::move(all), errFile);
}

void spin(std::chrono::microseconds d) {
    const auto until = std::chrono::steady_clock::now() + d;
    while (std::chrono::steady_clock::now() < until) {}
}

struct Trial {
    std::optional<int> before;  // the stored level at start; none: first run
    Step step;                  // the step of the first save to kill at
    int spinMicros;             // then this long before the kill
};

// What the kill left: the stored level, or none when there is no file.
std::optional<int> runAndKill(const TempDir& d, const Trial& t) {
    const std::string dir = d.file("data");
    fs::remove_all(dir);
    fs::create_directory(dir);
    if (t.before) writeFile(dir + "/prefs.json", record(*t.before));
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    EXPECT_GE(watch, 0);
    inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
    const pid_t game = spawnGame({"--headless", "--autoplay", "--rounds", "100", "--dt", "0.1", "--data-dir", dir},
                                 d.file("stderr.txt"));
    EXPECT_GT(game, 0);
    bool killed = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    alignas(inotify_event) char buffer[4096];
    while (!killed && std::chrono::steady_clock::now() < deadline) {
        pollfd p{watch, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n && !killed;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (stepOf(*e) == t.step) {
                spin(std::chrono::microseconds(t.spinMicros));
                kill(game, SIGKILL);
                killed = true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    if (!killed) kill(game, SIGKILL);
    int status = 0;
    waitpid(game, &status, 0);
    close(watch);
    EXPECT_TRUE(killed) << "no save seen within 30 s: " << readFile(d.file("stderr.txt"));
    const std::string path = dir + "/prefs.json";
    if (!fs::exists(path)) return std::nullopt;
    const std::string text = readFile(path);
    for (int level = 0; level < 100; ++level)
        if (text == record(level)) return level;
    ADD_FAILURE() << "prefs.json is neither the old nor the new value: " << text;
    return -1;
}

}  // namespace

TEST(KillDuringSave, TheProgressFileIsAlwaysTheOldOrTheNewValue) {
    std::vector<Trial> trials;
    for (int step = 0; step < kSteps; ++step) {
        // The save that creates the record on a first run, at start-up.
        for (int spinMicros : {0, 20, 100, 400}) trials.push_back({std::nullopt, Step(step), spinMicros});
        // The save at the end of a round.
        trials.push_back({7, Step(step), step * 50});
    }
    int keptOld = 0, gotNew = 0;
    for (const Trial& t : trials) {
        SCOPED_TRACE("stored before: " + (t.before ? std::to_string(*t.before) : std::string("none")) +
                     ", killed at step " + std::to_string(t.step) + " + " + std::to_string(t.spinMicros) + " us");
        TempDir d;
        const std::optional<int> after = runAndKill(d, t);
        const std::optional<int> saved = t.before ? std::optional<int>(*t.before + 1) : std::optional<int>(0);
        EXPECT_TRUE(after == t.before || after == saved) << (after ? std::to_string(*after) : "no file");
        (after == t.before ? keptOld : gotNew) += 1;

        // The next start reads what is there, silently, and clears the debris.
        const std::string dir = d.file("data");
        const pid_t next = spawnGame({"--headless", "--frames", "2", "--data-dir", dir}, d.file("stderr.txt"));
        int status = 0;
        waitpid(next, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(readFile(d.file("stderr.txt")), "");
        EXPECT_EQ(readFile(dir + "/prefs.json"), record(after.value_or(0)));
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
    std::printf("kills: %d left the old value, %d the new one\n", keptOld, gotNew);
}
