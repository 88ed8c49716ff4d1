#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/audio/PendingClips.h"
#include "platform/audio/Synth.h"

namespace rs {
namespace {

// Clips of n samples of value n, each counting how often its recipe ran.
struct Recipes {
    std::vector<int> runs = std::vector<int>(4, 0);
    AudioClipPtr clip(int n) {
        return synth::makeClipLater("c", [this, n] {
            ++runs[static_cast<size_t>(n)];
            return synth::Samples(static_cast<size_t>(n), static_cast<float>(n));
        });
    }
};

// Made once each, whoever asks first: the clip's own reader or the queue,
// in the order given, past clips already made or already gone.
TEST(PendingClips, MakesEachClipOnceInOrderWhoeverAsksFirst) {
    Recipes r;
    const AudioClipPtr one = r.clip(1), two = r.clip(2), three = r.clip(3);
    AudioClipPtr gone = r.clip(0);
    PendingClips pending;
    for (const AudioClipPtr& c : {one, gone, two, three}) pending.add(c);
    gone.reset();
    EXPECT_FALSE(one->made());
    EXPECT_FLOAT_EQ(two->length(), 2.0f / 44100) << "read before its turn: made on the spot";
    EXPECT_EQ(r.runs, (std::vector<int>{0, 0, 1, 0}));

    EXPECT_TRUE(pending.makeNext());
    EXPECT_EQ(r.runs, (std::vector<int>{0, 1, 1, 0})) << "the first, nothing else";
    EXPECT_TRUE(pending.makeNext());
    EXPECT_EQ(r.runs, (std::vector<int>{0, 1, 1, 1})) << "past the gone one and the one made already";
    EXPECT_FALSE(pending.makeNext());
    EXPECT_FALSE(pending.makeNext());
    EXPECT_EQ(r.runs, (std::vector<int>{0, 1, 1, 1}));
    EXPECT_EQ(three->samples(), (synth::Samples{3, 3, 3}));
    EXPECT_EQ(r.runs[3], 1);

    // Clips added later (a reloaded scene) are made in their turn.
    const AudioClipPtr later = r.clip(0);
    pending.add(later);
    EXPECT_TRUE(pending.makeNext());
    EXPECT_TRUE(later->made());
}

// A recipe in three steps, each adding one sample and counting itself.
SynthTask threeSteps(int& ran) {
    synth::Samples s;
    for (int i = 0; i < 3; ++i) {
        s.push_back(static_cast<float>(i));
        ++ran;
        co_await SynthTask::step();
    }
    co_return s;
}

// A step a call, clip after clip; a clip read halfway finishes on the spot
// with the samples it would have had, and the queue goes on past it.
TEST(PendingClips, MakesAStepACallAndAClipReadHalfwayFinishesOnTheSpot) {
    int ranA = 0, ranB = 0;
    const AudioClipPtr a = synth::makeClipLater("a", threeSteps(ranA));
    const AudioClipPtr b = synth::makeClipLater("b", threeSteps(ranB));
    PendingClips pending;
    pending.add(a);
    pending.add(b);
    EXPECT_EQ(ranA, 0) << "nothing is made when the clip is";
    EXPECT_TRUE(pending.makeStep());
    EXPECT_EQ(ranA, 1);
    EXPECT_FALSE(a->made());
    EXPECT_EQ(a->samples(), (synth::Samples{0, 1, 2}));
    EXPECT_EQ(ranA, 3);
    for (int step = 0; step < 4; ++step) EXPECT_TRUE(pending.makeStep()) << step;
    EXPECT_EQ(ranB, 3);
    EXPECT_TRUE(b->made()) << "its last step returned";
    EXPECT_FALSE(pending.makeStep());
    EXPECT_EQ(ranA, 3);
    EXPECT_EQ(b->samples(), (synth::Samples{0, 1, 2}));
}

// Remembers which clips it was handed ahead of their first play.
struct PreparingDevice final : AudioDevice {
    std::vector<const AudioClip*> prepared;
    void prepare(const AudioClipPtr& clip) override { prepared.push_back(clip.get()); }
    Voice play(const AudioClipPtr&, float, float, bool) override { return 0; }
    void stop(Voice) override {}
    void setVolume(Voice, float) override {}
    void setPitch(Voice, float) override {}
    bool isPlaying(Voice) const override { return false; }
    void setPaused(bool) override {}
};

// Each clip made by the queue reaches the device once, made, in a step of its
// own after the clip's last one; one read early was never the queue's to hand.
TEST(PendingClips, HandsEachClipItMadeToTheDeviceInAStepOfItsOwn) {
    int ranA = 0, ranB = 0, ranEarly = 0;
    const AudioClipPtr a = synth::makeClipLater("a", threeSteps(ranA));
    const AudioClipPtr early = synth::makeClipLater("early", threeSteps(ranEarly));
    const AudioClipPtr b = synth::makeClipLater("b", threeSteps(ranB));
    PendingClips pending;
    for (const AudioClipPtr& c : {a, early, b}) pending.add(c);
    early->samples();
    PreparingDevice device;
    int steps = 0;
    while (pending.makeStep(&device)) {
        ++steps;
        for (const AudioClip* c : device.prepared) EXPECT_TRUE(c->made());
        if (steps == 4) {
            EXPECT_TRUE(device.prepared.empty()) << "a's last step makes it, no more";
        }
        if (steps == 5) {
            EXPECT_EQ(device.prepared, (std::vector<const AudioClip*>{a.get()}));
        }
    }
    EXPECT_EQ(steps, 10) << "four steps and a handover for each of the two";
    EXPECT_EQ(device.prepared, (std::vector<const AudioClip*>{a.get(), b.get()}));

    const AudioClipPtr later = synth::makeClipLater("later", threeSteps(ranA));
    pending.add(later);
    pending.makeAll(&device);
    EXPECT_EQ(device.prepared.back(), later.get()) << "a loader's clips too";
}

}  // namespace
}  // namespace rs
