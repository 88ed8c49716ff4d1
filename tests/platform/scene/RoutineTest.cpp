/*
 * Drives routines through a world tick by tick and checks on which frame each kind of wait lets
 * them continue. A started routine runs at once up to its first wait, and later ticks resume it
 * after that frame's updates. Waiter supplies the routines, FlagSetter changes a flag from an
 * ordinary update, and both write to one Log, so the order between updates and routines can be
 * read from it. Other tests count resumptions through pointers to local variables, which must
 * outlive the routine's last step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/World.h"

using namespace rs;

namespace {

// Records what happens, frame by frame, in the order the world runs it.
struct Log {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
};

class FlagSetter final : public Behaviour {
public:
    Log* log = nullptr;
    bool flag = false;
    int setOnUpdate = -1;
    int updates = 0;
    void onUpdate() override {
        // The count is compared before it is increased, so 0 means the first update and 3 the
        // fourth. The default of -1 never matches, which leaves the flag alone.
        if (updates++ == setOnUpdate) {
            flag = true;
            log->add("update sets flag");
        }
    }
};

class Waiter final : public Behaviour {
public:
    Log* log = nullptr;
    FlagSetter* setter = nullptr;
    Routine waitForFlag() {
        log->add("routine begins");
        co_await waitWhile([this] { return !setter->flag; });
        log->add("routine sees flag at frame " + std::to_string(time().frameCount()));
    }
    Routine timed(double s, std::vector<uint64_t>* resumed) {
        co_await seconds(s);
        resumed->push_back(time().frameCount());
    }
    // It has no end of its own and runs until it is stopped, or its object is deactivated or
    // destroyed. Counting comes before the wait, so starting it already adds one.
    Routine counter(int* n) {
        while (true) {
            ++*n;
            co_await nextFrame();
        }
    }
    Routine endOfFrameThenNext(std::vector<std::string>* out) {
        out->push_back("start");
        co_await endOfFrame();
        out->push_back("eof " + std::to_string(time().frameCount()));
        co_await endOfFrame();
        out->push_back("eof " + std::to_string(time().frameCount()));
    }

protected:
    // startRoutine with a string gets its routine from here. An unknown name yields an empty
    // Routine.
    Routine routineNamed(std::string_view name) override {
        if (name == "WaitForFlag") return waitForFlag();
        return {};
    }
};

// Members are initialised in the order they are declared, and each one here uses an earlier one:
// obj needs world, and the two components need obj. Reordering them would use a member before it
// exists.
struct Fixture {
    World world;
    Log log;
    GameObject& obj = world.createObject("obj");
    FlagSetter& setter = obj.addComponent<FlagSetter>();
    Waiter& waiter = obj.addComponent<Waiter>();
    Fixture() {
        setter.log = &log;
        waiter.log = &log;
        waiter.setter = &setter;
    }
};

}  // namespace

TEST(Routine, StartedRoutineRunsToItsFirstWaitAtOnce) {
    Fixture f;
    f.waiter.startRoutine(f.waiter.waitForFlag());
    ASSERT_EQ(f.log.lines, std::vector<std::string>{"routine begins"});
}

TEST(Routine, FlagSetInAnUpdateIsSeenByTheWaitingRoutineInTheSameFrame) {
    Fixture f;
    f.setter.setOnUpdate = 3;  // the fourth update, which is frame 3
    f.waiter.startRoutine("WaitForFlag");
    for (int i = 0; i < 6; ++i) f.world.tick(1.0f / 60);
    // The flag is set and seen in the same frame, which holds only if waiting routines are resumed
    // after the updates.
    const std::vector<std::string> expected{"routine begins", "update sets flag", "routine sees flag at frame 3"};
    EXPECT_EQ(f.log.lines, expected);
}

TEST(Routine, WaitWhileTestsItsConditionOncePerFrame) {
    Fixture f;
    int tests = 0;
    struct Counter final : Behaviour {
        int* tests;
        Routine run() {
            co_await waitWhile([this] {
                ++*tests;
                // The condition never turns false, so the routine keeps waiting and every test of
                // it is counted: five ticks, five tests.
                return true;
            });
        }
    };
    auto& c = f.obj.addComponent<Counter>();
    c.tests = &tests;
    c.startRoutine(c.run());
    EXPECT_EQ(tests, 0);  // not tested in the frame it began
    for (int i = 0; i < 5; ++i) f.world.tick(1.0f / 60);
    EXPECT_EQ(tests, 5);
}

TEST(Routine, TimedWaitsCountScaledTime) {
    struct Case {
        float timeScale;
        uint64_t expectedFrame;  // first frame whose game time reaches 0.5 s at dt 0.1
    };
    // frame 0 has t = 0.1; at scale 2 each frame is 0.2 s of game time.
    for (const Case c : {Case{1.0f, 4}, Case{2.0f, 2}, Case{0.5f, 9}}) {
        Fixture f;
        f.world.time().setTimeScale(c.timeScale);
        std::vector<uint64_t> resumed;
        f.world.tick(0.1f);  // frame 0
        // The wait is what remains of 0.5 s after frame 0. At scale 2 that is 0.3 s from 0.2 s on:
        // frame 1 reaches 0.4 and frame 2 reaches 0.6, so it resumes on frame 2. At scale 0.5 it
        // is 0.45 s from 0.05 s on, reached on frame 9.
        f.waiter.startRoutine(f.waiter.timed(0.5 - 0.1 * c.timeScale, &resumed));
        for (int i = 0; i < 20; ++i) f.world.tick(0.1f);
        ASSERT_EQ(resumed.size(), 1u) << "scale " << c.timeScale;
        EXPECT_EQ(resumed[0], c.expectedFrame) << "scale " << c.timeScale;
    }
}

TEST(Routine, TimeScaleZeroFreezesTimedWaits) {
    Fixture f;
    std::vector<uint64_t> resumed;
    f.waiter.startRoutine(f.waiter.timed(0.05, &resumed));
    f.world.time().setTimeScale(0);
    // Frames go by, but game time stands still, so even a wait of 0.05 s does not end. One tick of
    // 0.1 s at scale 1 is then enough.
    for (int i = 0; i < 100; ++i) f.world.tick(0.1f);
    EXPECT_TRUE(resumed.empty());
    f.world.time().setTimeScale(1);
    f.world.tick(0.1f);
    EXPECT_EQ(resumed.size(), 1u);
}

TEST(Routine, DeactivationStopsRoutinesAndDestructionEndsThem) {
    Fixture f;
    int n = 0;
    f.waiter.startRoutine(f.waiter.counter(&n));
    f.world.tick(0.1f);
    // One count comes from the start and one from the tick.
    EXPECT_EQ(n, 2);
    f.obj.setActive(false);
    f.world.tick(0.1f);
    f.obj.setActive(true);
    f.world.tick(0.1f);
    EXPECT_EQ(n, 2) << "a deactivated object's routines do not come back";

    f.waiter.startRoutine(f.waiter.counter(&n));
    EXPECT_EQ(n, 3);
    f.world.destroy(f.obj);
    f.world.tick(0.1f);  // the destruction takes effect at the end of this frame
    // Read after the tick, because the object lives until the end of that frame and its routine
    // may still take a step in it.
    const int atDestroy = n;
    f.world.tick(0.1f);
    EXPECT_EQ(n, atDestroy);
    EXPECT_EQ(f.world.runningRoutines(), 0u);
}

TEST(Routine, EndOfFrameWaitsResumeAfterTheFrameAndThenEachFollowingFrame) {
    Fixture f;
    std::vector<std::string> out;
    f.world.tick(0.1f);  // frame 0
    // Frame 0 is already over, so the first wait ends with frame 1. The second wait begins at the
    // end of frame 1 and must not finish there, or "eof 1" would appear twice.
    f.waiter.startRoutine(f.waiter.endOfFrameThenNext(&out));
    f.world.tick(0.1f);  // frame 1
    f.world.tick(0.1f);  // frame 2
    EXPECT_EQ(out, (std::vector<std::string>{"start", "eof 1", "eof 2"}));
}

TEST(Routine, StopRoutineByIdLeavesOthersRunning) {
    Fixture f;
    int a = 0, b = 0;
    const RoutineId ida = f.waiter.startRoutine(f.waiter.counter(&a));
    f.waiter.startRoutine(f.waiter.counter(&b));
    // Both routines counted once when they started. The stop comes before the tick, so only b gets
    // a second count.
    f.waiter.stopRoutine(ida);
    f.world.tick(0.1f);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}
