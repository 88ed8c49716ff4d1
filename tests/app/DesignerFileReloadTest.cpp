/*
 * Drives a whole App in steps of 1/60 s to see what a changed scene file does to a running round:
 * a valid change restarts it and a bot replays it quickly to the stage it had reached, while a
 * broken one leaves it running and puts a message on screen. The tests rewrite a temporary copy of
 * the shipped file and call reloadDesignerFile() themselves instead of waiting for a watcher to
 * notice. WatchedRound owns that copy, the in-memory services and the App, and its helpers read
 * the state back from the world. The last test gives FileWatcher invented stamps and times, so it
 * touches no disk.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/App.h"
#include "app/AutoplayBot.h"
#include "app/FileWatcher.h"
#include "core/RoundContext.h"
#include "platform/render/Text.h"
#include "platform/scene/Instance.h"
#include "platform/services/Analytics.h"
#include "platform/services/Json.h"
#include "platform/services/Prefs.h"
#include "scene/designer/Config.h"
#include "stage2/Level_2.h"

using namespace rs;

namespace {

// The process id keeps test programs that run at the same time out of each other's files.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("ringsmith-" + std::to_string(::getpid()) + "-" + name)).string();
}

// Parsed afresh on each call, so a test may edit the result freely.
Json shippedFile() {
    std::ifstream in(defaultConfigPath());
    return Json::parse(in);
}

// The bot plays up to drilling and hands over to nobody, so the round waits
// there as a designer looking at the drill would.
Options botUpToDrilling() {
    Options o;
    o.autoplay = true;
    o.skipTo = "drilling";
    return o;
}

Options botPlayingAll() {
    Options o;
    o.autoplay = true;
    return o;
}

// A round under --watch of the shipped file, with the given way of playing.
struct WatchedRound {
    // The App gets pointers to prefs and analytics, so both are declared before it and outlive it.
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    // The counter gives each round in this process its own file; the data folder's name is shared,
    // which works because one round is gone, folder included, before the next is made.
    std::string file = tempPath("watched-" + std::to_string(made++) + ".json");
    std::string dataDir = tempPath("watched-data");
    std::unique_ptr<App> app;
    static inline int made = 0;

    explicit WatchedRound(Options o = botUpToDrilling()) {
        // The file has to be in place before the App is given its path.
        write(shippedFile());
        o.watch = true;
        o.config = file;
        o.dataDir = dataDir;
        Services s;
        s.prefs = &prefs;
        s.analytics = &analytics;
        app = std::make_unique<App>(o, s);
    }
    ~WatchedRound() {
        // The App goes first, so that nothing is still using the file or the folder when they are
        // removed.
        app.reset();
        std::filesystem::remove(file);
        std::filesystem::remove_all(dataDir);
    }
    // The stream is a temporary that closes at the end of the statement, so the whole text is
    // written before a reload can read it.
    void write(const Json& j) const { std::ofstream(file) << j.dump(2); }
    void writeText(const std::string& text) const { std::ofstream(file) << text; }
    World& world() { return app->world(); }
    std::string stage() { return AutoplayBot::stageName(AutoplayBot::stageOf(world())); }
    // The condition is tested before each frame and once more at the end, so it may hold without a
    // frame being run, and one met by the very last frame still counts. The default cap of 7200
    // frames is two minutes at 60 frames a second.
    bool runUntil(const std::function<bool()>& done, int frameCap = 60 * 120) {
        for (int i = 0; i < frameCap && !done(); ++i) app->frame(1.0f / 60);
        return done();
    }
    bool handedOverAtDrilling() {
        return runUntil([&] { return app->bot() && app->bot()->handedOver(); }) && stage() == "drilling";
    }
    // Gives -1 when the scene has no Level_2, a number that no expected count can match.
    int smokeCount() { return instanceOf<Level_2>(world()) ? instanceOf<Level_2>(world())->smokeCount : -1; }
    Text* notice() {
        GameObject* o = world().find("DesignerFileProblem");
        return o ? o->getComponent<Text>() : nullptr;
    }
};

}  // namespace

TEST(DesignerFileReload, AGoodChangeRestartsTheRoundAtTheStageItWasMadeIn) {
    WatchedRound r;
    // Changed on the bot's way to --skip-to's stage: it still goes there.
    for (int i = 0; i < 90; ++i) r.app->frame(1.0f / 60);
    // 90 frames are 1.5 s, early enough that the bot has not reached drilling yet.
    ASSERT_EQ(r.stage(), "smashing");
    r.app->reloadDesignerFile();
    ASSERT_TRUE(r.handedOverAtDrilling());
    // 8 is the shipped value, so the 13 written below can only come from the reload.
    ASSERT_EQ(r.smokeCount(), 8);
    const int loads = r.world().sceneLoads();

    Json j = shippedFile();
    j["stage2"]["smokeCount"] = 13;
    r.write(j);
    r.app->reloadDesignerFile();
    EXPECT_EQ(r.app->designerFileProblem(), "");
    EXPECT_EQ(r.world().sceneLoads(), loads + 1) << "the round starts again";
    ASSERT_NE(r.app->bot(), nullptr);
    EXPECT_TRUE(r.app->bot()->catchingUp());
    r.app->frame(1.0f / 60);
    EXPECT_EQ(r.stage(), "smashing");

    // The bot plays fast up to drilling again and hands over; the new number is in play.
    const uint64_t before = r.app->framesRun();
    ASSERT_TRUE(r.handedOverAtDrilling());
    EXPECT_EQ(r.smokeCount(), 13);
    EXPECT_GT(r.app->framesRun() - before, 0u);
    EXPECT_EQ(r.app->completedRounds(), 0) << "a restart is not a completed round";
    // Nothing changes the player's count either.
    EXPECT_EQ(r.prefs.get("sv"), "{\"level\":0}");
}

TEST(DesignerFileReload, APlayersRoundIsCaughtUpByTheBotAndHandedBack) {
    // Without autoplay the App has no bot of its own playing the round; the one asked for after
    // the reload is there just to catch up.
    WatchedRound r(Options{});
    // The player: a bot of the test's own, through the player's input.
    AutoplayBot player(r.world());
    r.app->setPlayerInput(&player);
    r.runUntil([&] { return r.stage() == "drilling"; });
    ASSERT_EQ(r.stage(), "drilling");

    // The file now differs from what the round was started with; the second reload below reads
    // this same text again.
    Json j = shippedFile();
    j["stage2"]["smokeCount"] = 6;
    r.write(j);
    r.app->reloadDesignerFile();
    ASSERT_TRUE(r.app->bot() && r.app->bot()->catchingUp());
    // Saved again while the bot is on its way back: it still heads for drilling.
    for (int i = 0; i < 60; ++i) r.app->frame(1.0f / 60);
    ASSERT_TRUE(r.app->bot()->catchingUp());
    r.app->reloadDesignerFile();
    ASSERT_TRUE(r.app->bot() && r.app->bot()->catchingUp());
    int frames = 0;
    // Counted by hand because the number of shown frames is needed for the speed check.
    for (; frames < 60 * 120 && !r.app->bot()->handedOver(); ++frames) r.app->frame(1.0f / 60);
    EXPECT_EQ(r.stage(), "drilling");
    EXPECT_EQ(r.smokeCount(), 6);
    // Four game frames to a shown one would give a quarter; a third leaves some slack. For
    // example, 600 shown frames are 10 s and must go with more than 30 s of game time.
    EXPECT_LT(frames / 60.0, r.world().time().time() / 3) << "four game frames to a shown one";
    // From here the player's input drives the round again.
    r.runUntil([&] { return r.app->completedRounds() >= 1; }, 60 * 200);
    EXPECT_EQ(r.app->completedRounds(), 1);
}

TEST(DesignerFileReload, ABotPlayingEveryStageCatchesUpAndPlaysOn) {
    WatchedRound r(botPlayingAll());
    // Changed while a player's taps speed up the pour.
    for (int i = 0; i < 60 * 120 && r.world().time().timeScale() < 1.2f; ++i) {
        const RoundContext* d = instanceOf<RoundContext>(r.world());
        // Taps count only while the speed-up is on offer, and every sixth frame makes ten a
        // second; a Down and an Up pushed together form one tap.
        if (d && d->speedAnim && d->ended && i % 6 == 0) {
            r.world().input().push({PointerEvent::Type::Down, {270, 480}});
            r.world().input().push({PointerEvent::Type::Up, {270, 480}});
        }
        r.app->frame(1.0f / 60);
    }
    ASSERT_GE(r.world().time().timeScale(), 1.2f);
    r.app->reloadDesignerFile();
    // The raised scale belongs to the round that was dropped and must not carry over into the new
    // one.
    EXPECT_EQ(r.world().time().timeScale(), 1.0f) << "the new round starts at normal speed";
    ASSERT_TRUE(r.app->bot() && r.app->bot()->catchingUp());
    r.runUntil([&] { return !r.app->bot()->catchingUp(); });
    EXPECT_FALSE(r.app->bot()->catchingUp());
    EXPECT_FALSE(r.app->bot()->handedOver()) << "nobody to hand over to: the bot plays on";
    r.runUntil([&] { return r.app->completedRounds() >= 1; }, 60 * 200);
    EXPECT_EQ(r.app->completedRounds(), 1);
    // This round was played to its end, so the stored level moves from 0 to 1, which a restart
    // alone does not do.
    EXPECT_EQ(r.prefs.get("sv"), "{\"level\":1}");
}

TEST(DesignerFileReload, ABrokenChangeIsKeptOutWithItsMessageWhilePlayGoesOn) {
    const auto outOfRange = [](Json j) {
        j["stage2"]["smokeCount"] = 99;
        return j.dump();
    };
    const auto misspelt = [](Json j) {
        j["stage2"]["smokeCont"] = 9;
        return j.dump();
    };
    // Half of the dumped text leaves the outer brace open, so it cannot parse, like a file read in
    // the middle of a save.
    const auto halfWritten = [](Json j) {
        const std::string t = j.dump();
        return t.substr(0, t.size() / 2);
    };
    const struct {
        const char* what;
        std::function<std::string(Json)> edit;
        std::string expected;  // after "FILE: "
    } cases[] = {
        {"a value outside its range", outOfRange, "stage2.smokeCount: 99 is outside its range 4 to 24"},
        {"an unknown field", misspelt, "stage2.smokeCont: is not a known field"},
        {"a file saved halfway", halfWritten, "not valid JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WatchedRound r;
        ASSERT_TRUE(r.handedOverAtDrilling());
        const int loads = r.world().sceneLoads();
        r.writeText(c.edit(shippedFile()));
        r.app->reloadDesignerFile();
        // rfind with position 0 matches only at the start, so this is a prefix test: the parser
        // may add its own details after "not valid JSON".
        EXPECT_EQ(r.app->designerFileProblem().rfind(r.file + ": " + c.expected, 0), 0u)
            << r.app->designerFileProblem();

        // Play goes on in the same round with the old numbers, the message on screen.
        r.app->frame(1.0f / 60);
        ASSERT_NE(r.notice(), nullptr);
        EXPECT_EQ(r.notice()->text, r.app->designerFileProblem());
        // Two more seconds of play, long enough to show that neither a late restart nor a
        // vanishing message follows.
        for (int i = 0; i < 120; ++i) r.app->frame(1.0f / 60);
        EXPECT_EQ(r.world().sceneLoads(), loads);
        EXPECT_EQ(r.stage(), "drilling");
        EXPECT_EQ(r.smokeCount(), 8);
        EXPECT_NE(r.notice(), nullptr) << "the message stays while the file is broken";

        // Once the file is good again, the message goes and the new numbers come in.
        Json j = shippedFile();
        // 5 is neither the old 8 nor a value from the broken edits, so it proves that this file
        // was the one taken in.
        j["stage2"]["smokeCount"] = 5;
        r.write(j);
        r.app->reloadDesignerFile();
        EXPECT_EQ(r.app->designerFileProblem(), "");
        // The problem text is cleared by the reload itself, but the notice on screen is looked at
        // only after a frame has run.
        r.app->frame(1.0f / 60);
        EXPECT_EQ(r.notice(), nullptr);
        // The good file restarts the round, so the bot has to come back to drilling before the new
        // count can be read there.
        ASSERT_TRUE(r.handedOverAtDrilling());
        EXPECT_EQ(r.smokeCount(), 5);
    }
}

TEST(DesignerFileReload, TheMessageOutlastsARoundThatEndsMeanwhile) {
    // A bot that plays all through: rounds end while the file is broken.
    WatchedRound r(botPlayingAll());
    for (int i = 0; i < 60; ++i) r.app->frame(1.0f / 60);
    // A missing file is treated as one more broken change: the round goes on and the problem is
    // reported.
    std::filesystem::remove(r.file);
    r.app->reloadDesignerFile();
    EXPECT_EQ(r.app->designerFileProblem(), r.file + ": cannot open the scene file");
    r.runUntil([&] { return r.app->completedRounds() >= 1; }, 60 * 200);
    ASSERT_EQ(r.app->completedRounds(), 1);
    // One frame past the end of the round, so the notice is looked for in what comes after it.
    r.app->frame(1.0f / 60);
    ASSERT_NE(r.notice(), nullptr);
    EXPECT_EQ(r.notice()->text, r.app->designerFileProblem());
}

TEST(FileWatcher, LooksOncePerIntervalAndTellsEachChangeOnce) {
    // The watcher's look is a lambda that returns this variable by reference capture, so assigning
    // to it plays the part of a save on disk.
    FileStamp onDisk{true, 100, 10};
    int looks = 0;
    FileWatcher w("scene.json", 0.5, [&](const std::string& path) {
        EXPECT_EQ(path, "scene.json");
        ++looks;
        return onDisk;
    });
    // Looks taken while constructing are left out of the count.
    const int atStart = looks;
    // Frames of 1/60 s: the first look comes half a second after the first call.
    double now = 10.0;
    int changes = 0, framesToChange = -1;
    // The first call only starts the interval; it reports nothing.
    EXPECT_FALSE(w.changed(now));
    onDisk.modifiedNs = 200;  // saved: same size, newer time
    for (int frame = 1; frame <= 90; ++frame) {
        now += 1.0 / 60;
        if (w.changed(now)) {
            ++changes;
            if (framesToChange < 0) framesToChange = frame;
        }
    }
    // The looks fall on frames 30, 60 and 90: the first finds the new time, and the other two find
    // nothing further.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(framesToChange, 30);
    EXPECT_EQ(looks - atStart, 3) << "one look each half second";

    // Each stamp differs from the one before it: the first in size alone, the next because the
    // file is gone, the last because it exists again.
    const std::pair<const char*, FileStamp> edits[] = {
        {"grown", {true, 200, 11}},
        {"removed", {false, 0, 0}},
        {"back", {true, 300, 11}},
    };
    for (const auto& [what, stamp] : edits) {
        onDisk = stamp;
        // A full interval passes before each call, so every call looks: the first reports the
        // edit, the second must stay quiet.
        now += 0.5;
        EXPECT_TRUE(w.changed(now)) << what;
        now += 0.5;
        EXPECT_FALSE(w.changed(now)) << what << ", looked at again";
    }
}
