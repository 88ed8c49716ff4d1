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

}  // namespace
}  // namespace rs
