/*
 * Checks how the count of finished rounds is read, advanced and written back through the
 * preferences store. Most tests keep the preferences outside the world and build a new world over
 * them, which stands for a scene load or a restart. They then compare the count in memory, the
 * stored text and what was written to stderr. Broken records must be set aside and replaced by
 * zero, and two games sharing one file must not lower the count.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "core/SaveController.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Prefs.h"
#include "platform/services/TempDir.h"

namespace rs {
namespace {

// One scene load with a store on it, over prefs that outlive it.
Save loadStore(MemoryPrefs& prefs) {
    // The world ends with this function while the preferences live on, so what the next load sees
    // has gone through the store. The record is returned by value because its component dies with
    // the world.
    World w(Services{&prefs});
    w.beginBuild();
    w.createObject("SaveController").addComponent<SaveController>();
    w.endBuild();
    return instanceOf<SaveController>(w)->sv;
}

int lines(const std::string& s) {
    int n = 0;
    // Each comparison adds 0 or 1, so the result is the number of line ends; a single warning
    // gives 1.
    for (char c : s) n += c == '\n';
    return n;
}

TEST(SaveController, FirstRunWritesZeroAtOnce) {
    MemoryPrefs prefs;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(loadStore(prefs).level, 0);
    // A missing record is the normal first start, so it gives no warning, unlike a broken one.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(prefs.get("sv"), "{\"level\":0}");
}

TEST(SaveController, CountIsReadOnCreationBeforeAnyFrame) {
    MemoryPrefs prefs;
    prefs.set("sv", "{\"level\":5}");
    World w(Services{&prefs});
    w.beginBuild();
    w.createObject("SaveController").addComponent<SaveController>();
    w.endBuild();
    // No tick has run: building the scene is enough to load the count, so other components can
    // rely on it in their first frame.
    ASSERT_TRUE(instanceOf<SaveController>(w));
    EXPECT_EQ(instanceOf<SaveController>(w)->sv.level, 5);
    EXPECT_EQ(prefs.get("sv"), "{\"level\":5}");  // a good record is left as it is
}

TEST(SaveController, RoundTripAcrossSceneLoads) {
    MemoryPrefs prefs;
    loadStore(prefs);
    // Each pass is a separate scene load: the first finds 0 and stores 1, the twelfth finds 11 and
    // stores 12. An advance that stayed in memory would be lost with its world and fail the next
    // pass.
    for (int round = 1; round <= 12; ++round) {
        World w(Services{&prefs});
        w.beginBuild();
        w.createObject("SaveController").addComponent<SaveController>();
        w.endBuild();
        ASSERT_EQ(instanceOf<SaveController>(w)->sv.level, round - 1);
        instanceOf<SaveController>(w)->AdvanceLevel();
    }
    EXPECT_EQ(prefs.get("sv"), "{\"level\":12}");
    EXPECT_EQ(loadStore(prefs).level, 12);
}

TEST(SaveController, CountAtTheLargestValueStaysThere) {
    MemoryPrefs prefs;
    prefs.set("sv", "{\"level\":2147483647}");
    World w(Services{&prefs});
    w.beginBuild();
    w.createObject("SaveController").addComponent<SaveController>();
    w.endBuild();
    SaveController& s = *instanceOf<SaveController>(w);
    EXPECT_EQ(s.sv.level, std::numeric_limits<int32_t>::max());
    // One more would overflow a signed 32-bit integer, so the count stays at its maximum and the
    // record remains readable.
    s.AdvanceLevel();
    EXPECT_EQ(s.sv.level, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(prefs.get("sv"), "{\"level\":2147483647}");
}

TEST(SaveController, ReadableRecords) {
    struct Case {
        const char* stored;
        int32_t level;
    };
    // Minus zero is a valid JSON integer equal to 0, so it is accepted although negative counts
    // are refused.
    const Case cases[] = {
        {"{\"level\":0}", 0},
        {"{\"level\":3}", 3},
        {" { \"level\" : 7 }\n", 7},          // whitespace from another writer
        {"{\"level\":4,\"extra\":true}", 4},  // unknown members are ignored
        {"{\"level\":-0}", 0},
        {"{\"level\":2147483647}", 2147483647},
    };
    for (const Case& c : cases) {
        MemoryPrefs prefs;
        prefs.set("sv", c.stored);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(loadStore(prefs).level, c.level) << c.stored;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << c.stored;
    }
}

TEST(SaveController, BrokenRecordStartsAgainFromZeroWithOneWarning) {
    // The count must be written as a whole number from 0 to 2147483647. So 3.0 and 1e3 are refused
    // for their form although their values are whole, and 2147483648 for being one too large.
    const char* broken[] = {
        "",                // empty
        "garbage",         // not JSON
        "{\"level\":3",    // cut short
        "{\"level\":3}}",  // trailing junk
        "null",
        "3",                      // a bare number
        "[3]",                    // an array
        "\"{\\\"level\\\":3}\"",  // the record quoted as a string
        "{}",                     // no count
        "{\"lvl\":3}",            // wrong name
        "{\"level\":null}",
        "{\"level\":\"3\"}",  // count as text
        "{\"level\":true}",
        "{\"level\":2.5}",  // not whole
        "{\"level\":3.0}",
        "{\"level\":1e3}",
        "{\"level\":-1}",  // negative
        "{\"level\":-2147483648}",
        "{\"level\":2147483648}",  // beyond 32 bits
        "{\"level\":99999999999999999999999}",
        "{\"level\":[1]}",
        "{\"level\":}",
        "{\"level\":07}",  // a leading zero is not JSON
        "{\"level\":1}x}",
    };
    for (const char* text : broken) {
        // A new store for each text, so the key for kept records is free each time and no earlier
        // case affects the next.
        MemoryPrefs prefs;
        prefs.set("sv", text);
        ::testing::internal::CaptureStderr();
        const Save s = loadStore(prefs);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.level, 0) << text;
        EXPECT_EQ(lines(err), 1) << text << "\n" << err;
        EXPECT_NE(err.find("warning"), std::string::npos) << err;
        EXPECT_EQ(prefs.get("sv"), "{\"level\":0}") << text;
        // The fallback text tells a key that was not written from one that holds the old record.
        EXPECT_EQ(prefs.get("sv.broken", "(missing)"), text) << "the old text is kept";
        // Rewritten valid: the next load reads it silently.
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(loadStore(prefs).level, 0);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << text;
    }
}

TEST(SaveController, AnEarlierKeptRecordIsNeverReplaced) {
    MemoryPrefs prefs;
    // The key for kept records is already taken, so the next broken text has to go under the same
    // name with -2 added.
    prefs.set("sv.broken", "first");
    prefs.set("sv", "second");
    ::testing::internal::CaptureStderr();
    loadStore(prefs);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(prefs.get("sv.broken"), "first");
    EXPECT_EQ(prefs.get("sv.broken-2"), "second");
    EXPECT_NE(err.find("sv.broken-2"), std::string::npos) << err;
}

TEST(SaveController, ASecondStoreRemovesItselfAndLeavesTheRecord) {
    MemoryPrefs prefs;
    prefs.set("sv", "{\"level\":2}");
    World w(Services{&prefs});
    w.beginBuild();
    // The store added first is the one that stays; the second removes its own object.
    SaveController& first = w.createObject("A").addComponent<SaveController>();
    GameObject& b = w.createObject("B");
    b.addComponent<SaveController>();
    Ref<GameObject> bRef(&b);
    w.endBuild();
    // Removal takes a frame, so the handle is checked only after this tick.
    w.tick(0.1f);
    EXPECT_EQ(instanceOf<SaveController>(w), &first);
    EXPECT_FALSE(bRef);
    EXPECT_EQ(first.sv.level, 2);
}

// Two games on one folder: the one that waited for the lock counts on from
// the larger of the stored count and its own, never writing a lower one.
TEST(SaveController, AGameThatWaitedForTheLockNeverStoresALowerCount) {
    // The next stored count is the larger of the two plus one. The second game stands at 112 + 3 =
    // 115: against 117 it stores 118, against 113 or 115 it stores 116. With no rounds played, 112
    // gives 113.
    const struct {
        int firstStores;       // what the first game stored before it ended
        int secondRounds;      // rounds the second game played meanwhile, from 112
        int secondStoresNext;  // at its next round's end
    } cases[] = {{117, 3, 118}, {113, 3, 116}, {115, 3, 116}, {112, 0, 113}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstStores);
        test::TempDir d;
        const std::string path = d.file("prefs.json");
        ::testing::internal::CaptureStderr();
        // Held by pointer so that the test can end the first game, and with it the lock, partway
        // through.
        auto first = std::make_unique<FilePrefs>(path);
        first->set("sv", "{\"level\":112}");
        // Opened while the first game holds the lock; it can read the 112 already stored.
        FilePrefs second(path);
        // Declared after its preferences, so the world is destroyed before them.
        World w(Services{&second});
        w.beginBuild();
        w.createObject("SaveController").addComponent<SaveController>();
        w.endBuild();
        SaveController& s = *instanceOf<SaveController>(w);
        for (int i = 0; i < c.secondRounds; ++i) s.AdvanceLevel();
        first->set("sv", "{\"level\":" + std::to_string(c.firstStores) + "}");
        // The file holds the first game's count alone, so the rounds advanced by the second game
        // have not reached it. The record is a JSON text stored as a string inside another JSON
        // object, hence the escaped quotes.
        EXPECT_EQ(test::readFile(path), "{\"sv\":\"{\\\"level\\\":" + std::to_string(c.firstStores) + "}\"}");
        first.reset();
        // The first advance with the lock free: it has to take in the count now in the file before
        // adding one, or 117 would be overwritten by 116.
        s.AdvanceLevel();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.sv.level, c.secondStoresNext);
        EXPECT_EQ(test::readFile(path), "{\"sv\":\"{\\\"level\\\":" + std::to_string(c.secondStoresNext) + "}\"}");
    }
}

}  // namespace
}  // namespace rs
