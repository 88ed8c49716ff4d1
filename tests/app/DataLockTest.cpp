#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/SpawnProgram.h"
#include "platform/services/TempDir.h"

using namespace rs::test;
namespace fs = std::filesystem;

extern char** environ;

// The real game on a data folder whose lock or prefs file is not what it
// should be: it must start at once, save only when it holds the lock, and
// say in one line why it does not.
namespace {

const std::string kLevel3 = "{\"sv\":\"{\\\"level\\\":3}\"}";
constexpr uid_t kOtherUser = 65534;  // nobody

struct GameRun {
    int status = -1;
    std::string err;
};

// The game on the data folder, with these flags; as another user when asked (and the test may).
pid_t spawnGame(const std::string& dataDir, const std::vector<std::string>& flags, bool asOtherUser,
                const std::string& errFile) {
    std::vector<std::string> all;
    if (asOtherUser) all = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    // A bound on a hang: the test fails instead of waiting for ever.
    all.insert(all.begin(), {"/usr/bin/timeout", "60"});
    all.insert(all.end(), {RINGSMITH_BINARY, "--headless", "--data-dir", dataDir});
    all.insert(all.end(), flags.begin(), flags.end());
    return spawnProgram(std::move(all), errFile);
}

GameRun waitForGame(pid_t pid, const std::string& errFile) {
    GameRun r;
    int raw = 0;
    if (pid > 0) {
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    r.err = readFile(errFile);
    return r;
}

// A few frames of the game.
GameRun runGame(const std::string& dataDir, bool asOtherUser, const std::string& errFile) {
    return waitForGame(spawnGame(dataDir, {"--frames", "3"}, asOtherUser, errFile), errFile);
}

std::string record(int level) { return "{\"sv\":\"{\\\"level\\\":" + std::to_string(level) + "}\"}"; }

size_t lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

}  // namespace

TEST(DataLock, AGameSavesOnlyWhenItHoldsTheLockAndSaysWhyNot) {
    enum class Lock { Free, Directory, Fifo, HeldByAnother, OtherUsersPrivate, LinkToFile };
    enum class File { Missing, Level3, OtherUsersPrivate, LinkToLevel3 };
    const struct {
        const char* name;
        Lock lock;
        File file;
        bool saves;           // the first start writes level 0 / a round would be stored
        const char* message;  // in the one line on stderr; empty: nothing said
    } cases[] = {
        {"a free lock", Lock::Free, File::Missing, true, ""},
        {"a directory at the lock", Lock::Directory, File::Missing, false,
         "cannot take the lock DIR/prefs.json.lock (cannot open it: Is a directory)"},
        {"a pipe at the lock", Lock::Fifo, File::Missing, false,
         "cannot take the lock DIR/prefs.json.lock (it is not a regular file)"},
        {"a lock another game holds", Lock::HeldByAnother, File::Missing, false, "another game is using DIR"},
        {"another user's private lock", Lock::OtherUsersPrivate, File::Missing, false,
         "cannot take the lock DIR/prefs.json.lock (cannot open it: Permission denied)"},
        {"a link to a lock file", Lock::LinkToFile, File::Missing, true, ""},
        {"a directory at the lock, progress stored", Lock::Directory, File::Level3, false,
         "cannot take the lock DIR/prefs.json.lock"},
        {"a prefs file this user may not read", Lock::Free, File::OtherUsersPrivate, false,
         "prefs file DIR/prefs.json cannot be read (cannot open it: Permission denied)"},
        {"a link to the prefs file", Lock::Free, File::LinkToLevel3, true, ""},
    };
    const bool root = ::geteuid() == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string dir = d.file("data");
        const std::string lock = dir + "/prefs.json.lock";
        const std::string prefs = dir + "/prefs.json";
        fs::create_directory(dir);
        // Another user's files: as root the game runs as nobody in a folder of
        // nobody's; otherwise this user's own files are made unreadable.
        const bool other = c.lock == Lock::OtherUsersPrivate || c.file == File::OtherUsersPrivate;
        const bool asOther = other && root;
        int heldFd = -1;
        switch (c.lock) {
            case Lock::Free: break;
            case Lock::Directory: fs::create_directory(lock); break;
            case Lock::Fifo: ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); break;
            case Lock::HeldByAnother:
                heldFd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
                ASSERT_EQ(::flock(heldFd, LOCK_EX | LOCK_NB), 0);
                break;
            case Lock::OtherUsersPrivate:
                writeFile(lock, "");
                ::chmod(lock.c_str(), root ? 0600 : 0);
                break;
            case Lock::LinkToFile:
                writeFile(d.file("elsewhere.lock"), "");
                fs::create_symlink(d.file("elsewhere.lock"), lock);
                break;
        }
        const std::string target = d.file("kept-elsewhere.json");
        switch (c.file) {
            case File::Missing: break;
            case File::Level3: writeFile(prefs, kLevel3); break;
            case File::OtherUsersPrivate:
                writeFile(prefs, kLevel3);
                ::chmod(prefs.c_str(), root ? 0600 : 0);
                break;
            case File::LinkToLevel3:
                writeFile(target, kLevel3);
                fs::create_symlink(target, prefs);
                break;
        }
        if (asOther) {
            ASSERT_EQ(::chown(dir.c_str(), kOtherUser, kOtherUser), 0);
            ::chmod(d.path.c_str(), 0755);
        }
        const GameRun r = runGame(dir, asOther, d.file("err.txt"));
        if (heldFd >= 0) ::close(heldFd);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string message = c.message;
        for (size_t at = message.find("DIR"); at != std::string::npos; at = message.find("DIR"))
            message.replace(at, 3, dir);
        if (message.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(lines(r.err), 1u) << r.err;
            EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        }
        EXPECT_FALSE(fs::exists(prefs + ".broken")) << "nothing here is broken";
        switch (c.file) {
            case File::Missing: EXPECT_EQ(fs::exists(prefs), c.saves); break;
            case File::Level3:
            case File::OtherUsersPrivate:
                ::chmod(prefs.c_str(), 0644);
                EXPECT_EQ(readFile(prefs), kLevel3);
                break;
            case File::LinkToLevel3:
                EXPECT_TRUE(fs::is_symlink(prefs)) << "written through the link, not over it";
                EXPECT_EQ(readFile(target), kLevel3);
                break;
        }
        if (c.lock == Lock::LinkToFile) {
            EXPECT_TRUE(fs::is_symlink(lock));
        }
    }
}

// A second game started while another holds the folder: once that one ends
// (here the test lets the lock go after storing a count of 7, as the first
// game would), the second takes the lock at its next round's end, reads the
// stored count again and counts on from it. It never stores less than 8.
TEST(DataLock, ASecondGameSavesOnceTheFirstEndsAndNeverStoresLess) {
    TempDir d;
    const std::string dir = d.file("data");
    fs::create_directory(dir);
    writeFile(dir + "/prefs.json", record(3));
    const int held = ::open((dir + "/prefs.json.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const std::string errFile = d.file("err.txt");
    writeFile(errFile, "");
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(inotify_add_watch(watch, errFile.c_str(), IN_MODIFY), 0);
    const pid_t game = spawnGame(dir, {"--autoplay", "--rounds", "2"}, false, errFile);
    ASSERT_GT(game, 0);
    // Until the game has said that it waits: then the first game "ends".
    for (int events = 0; readFile(errFile).find("another game is using") == std::string::npos && events < 100;
         ++events) {
        pollfd p{watch, POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 60000), 1) << "the game said nothing";
        char buf[4096];
        (void)::read(watch, buf, sizeof buf);
    }
    ::close(watch);
    writeFile(dir + "/prefs.json", record(7));
    ::close(held);
    const GameRun r = waitForGame(game, errFile);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("has ended; this one saves progress from now on"), std::string::npos) << r.err;
    const std::string stored = readFile(dir + "/prefs.json");
    // 9 when the lock came free before the first round ended, 8 when between the two.
    EXPECT_TRUE(stored == record(9) || stored == record(8)) << stored;
}
