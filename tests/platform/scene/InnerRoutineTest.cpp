// Routines that await routines, and the timed move (tween): the steps of a
// nested routine land on the frames a flat one would give them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Behaviour.h"
#include "platform/scene/Tween.h"
#include "platform/scene/World.h"

using namespace rs;

namespace {

// Each entry joins the text and the frame number, as in "a begins@0", so comparing two lists
// checks both the order of the steps and the frame each one ran on.
struct Trace {
    std::vector<std::string> lines;
    void add(const std::string& what, uint64_t frame) { lines.push_back(what + "@" + std::to_string(frame)); }
};

// The trace pointer must be set before a routine starts, because inner, flat and outer write to it
// before their first wait.
class Nester final : public Behaviour {
public:
    Trace* trace = nullptr;

    Routine inner(const char* name, int frames) {
        trace->add(std::string(name) + " begins", time().frameCount());
        for (int i = 0; i < frames; ++i) co_await nextFrame();
        trace->add(std::string(name) + " ends", time().frameCount());
    }
    Routine middle() {
        co_await inner("a", 2);
        // With frames at 0 the loop in inner never awaits, so "b begins" and "b ends" must carry
        // the same frame number, and the timed wait after them must start on that frame too.
        co_await inner("b", 0);  // no wait: over at once
        co_await seconds(0.05);
        co_await inner("c", 1);
    }
    // The same steps written flat, for comparison.
    Routine flat() {
        trace->add("a begins", time().frameCount());
        for (int i = 0; i < 2; ++i) co_await nextFrame();
        trace->add("a ends", time().frameCount());
        trace->add("b begins", time().frameCount());
        trace->add("b ends", time().frameCount());
        co_await seconds(0.05);
        trace->add("c begins", time().frameCount());
        co_await nextFrame();
        trace->add("c ends", time().frameCount());
    }
    Routine outer(bool nested) {
        trace->add("outer begins", time().frameCount());
        if (nested)
            co_await middle();
        else
            co_await flat();
        trace->add("outer ends", time().frameCount());
    }

    // A tween and the hand-written timed phase it stands for.
    Routine tweened(float length, std::vector<float>* ts, uint64_t* after) {
        co_await tween(length, [ts](float t) { ts->push_back(t); });
        *after = time().frameCount();
    }
    // The time is added and recorded before the wait, and the length is tested only after it. With
    // length 1.5, a first delta of 1/60 and then 0.4 a frame, the values are about 0.017, 0.417,
    // 0.817, 1.217 and 1.617 on frames 0 to 4, and the routine ends on frame 5, one frame after
    // the last call.
    Routine handWritten(float length, std::vector<float>* ts, uint64_t* after) {
        float t = 0;
        do {
            t += time().deltaTime();
            ts->push_back(t);
            co_await nextFrame();
        } while (t < length);
        *after = time().frameCount();
    }
};

struct Rig {
    World world;
    Trace trace;
    Nester* nester = nullptr;
    Rig() {
        nester = &world.createObject("n").addComponent<Nester>();
        nester->trace = &trace;
        // This tick is frame 0, so a routine started afterwards has a real frame number and a
        // delta time to read.
        world.tick(1.0f / 60);
    }
};

}  // namespace

TEST(InnerRoutine, StepsLandOnTheFramesOfTheFlatRoutine) {
    Rig nested, flat;
    nested.nester->startRoutine(nested.nester->outer(true));
    flat.nester->startRoutine(flat.nester->outer(false));
    for (int i = 0; i < 12; ++i) {
        nested.world.tick(1.0f / 60);
        flat.world.tick(1.0f / 60);
    }
    ASSERT_FALSE(flat.trace.lines.empty());
    // Two traces cut off at the same point would also be equal, so this first makes sure that the
    // flat routine reached its end within the 12 ticks.
    EXPECT_EQ(flat.trace.lines.back().rfind("outer ends", 0), 0u);
    EXPECT_EQ(nested.trace.lines, flat.trace.lines);
    EXPECT_EQ(nested.world.runningRoutines(), 0u);
}

TEST(InnerRoutine, StoppingTheOuterEndsTheInnerToo) {
    Rig r;
    const RoutineId id = r.nester->startRoutine(r.nester->outer(true));
    // This is frame 1. Routine "a" waits for two frames, so the stop falls between its two
    // entries.
    r.world.tick(1.0f / 60);
    r.nester->stopRoutine(id);
    for (int i = 0; i < 10; ++i) r.world.tick(1.0f / 60);
    EXPECT_EQ(r.trace.lines.size(), 2u) << "outer and a began; nothing after the stop";
    EXPECT_EQ(r.world.runningRoutines(), 0u);
}

TEST(Tween, CallsAndEndFrameMatchTheHandWrittenPhase) {
    struct Case {
        float length;
        float dt;
        float timeScale;
    };
    for (const Case c :
         {Case{2, 1.0f / 60, 1}, Case{0.5f, 1.0f / 30, 1}, Case{1.5f, 0.4f, 1}, Case{3, 1.0f / 60, 1.15f}}) {
        Rig a, b;
        a.world.time().setTimeScale(c.timeScale);
        b.world.time().setTimeScale(c.timeScale);
        std::vector<float> ta, tb;
        uint64_t afterA = 0, afterB = 0;
        a.nester->startRoutine(a.nester->tweened(c.length, &ta, &afterA));
        b.nester->startRoutine(b.nester->handWritten(c.length, &tb, &afterB));
        // At the smallest step, 400 ticks cover about 6.7 seconds, well beyond the longest length
        // of 3.
        for (int i = 0; i < 400; ++i) {
            a.world.tick(c.dt);
            b.world.tick(c.dt);
        }
        ASSERT_FALSE(tb.empty());
        EXPECT_GE(tb.back(), c.length);
        EXPECT_EQ(ta, tb) << "length " << c.length << " dt " << c.dt;
        EXPECT_EQ(afterA, afterB);
        // Zero is the initial value, so any other value shows that the routine got past its wait.
        EXPECT_NE(afterA, 0u);
    }
}
