/*
 * Runs FilePrefs on real files in a fresh TempDir and checks what ends up on disk, what the object
 * returns and what it prints to stderr. Each FilePrefs object stands for one running game:
 * constructing it takes the lock, deals with leftovers and loads the values, set() saves at once
 * while the lock is held, and its end retries a failed save and frees the lock. Blocks and reset()
 * therefore decide which games overlap. Each CaptureStderr needs its GetCapturedStderr before the
 * next capture starts, as gtest allows one at a time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "platform/services/Prefs.h"
#include "platform/services/TempDir.h"

using namespace rs;
using namespace rs::test;
namespace fs = std::filesystem;

namespace {

// The prefs file is a flat JSON object of strings, so a record that is itself JSON is stored as
// escaped text. On disk this reads {"sv":"{\"level\":3}"}, while get("sv") gives back {"level":3}.
const std::string kLevel3 = "{\"sv\":\"{\\\"level\\\":3}\"}";

// Counts the places where part starts in text, overlaps included, because the search resumes one
// character after the last hit. Counting "\n" gives the number of messages, as each one ends its
// line.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Prefs, ValuesSurviveAReload) {
    TempDir d;
    {
        // The block ends this object, and its lock with it, before the file is opened again, so
        // the reload is a fresh start and not a second game.
        FilePrefs p(d.file("prefs.json"));
        EXPECT_FALSE(p.has("sv"));
        p.set("sv", "{\"level\":3}");
        p.set("other", "x");
    }
    // The keys are written in sorted order, not in the order they were set: "other" comes before
    // "sv".
    EXPECT_EQ(readFile(d.file("prefs.json")), "{\"other\":\"x\",\"sv\":\"{\\\"level\\\":3}\"}");
    FilePrefs again(d.file("prefs.json"));
    EXPECT_EQ(again.get("sv"), "{\"level\":3}");
    EXPECT_EQ(again.get("missing", "fallback"), "fallback");
}

TEST(Prefs, TemporaryFilesOfAKilledGameAreIgnoredAndRemoved) {
    TempDir d;
    writeFile(d.file("prefs.json"), kLevel3);
    // What a kill between writing a temporary file and renaming it leaves behind.
    writeFile(d.file("prefs.json.tmp"), "{\"sv\":\"{\\\"lev");
    // The level here is 4 and the real file's is 3, so a load that took its values from a leftover
    // would show in the get below.
    writeFile(d.file("prefs.json.tmp-Ab12Cd"), "{\"sv\":\"{\\\"level\\\":4}\"");
    // Shares the "prefs.json." prefix but is no temporary file, so a clean-up that matched too
    // broadly would delete it.
    writeFile(d.file("prefs.json.other"), "kept");
    FilePrefs p(d.file("prefs.json"));
    EXPECT_EQ(p.get("sv"), "{\"level\":3}");
    EXPECT_FALSE(fs::exists(d.file("prefs.json.tmp")));
    EXPECT_FALSE(fs::exists(d.file("prefs.json.tmp-Ab12Cd")));
    EXPECT_TRUE(fs::exists(d.file("prefs.json.other")));
    p.set("sv", "{\"level\":5}");
    // p still holds the lock here, so this second object cannot save, but it can read, which is
    // all the check needs.
    EXPECT_EQ(FilePrefs(d.file("prefs.json")).get("sv"), "{\"level\":5}");
    for (const auto& e : fs::directory_iterator(d.path))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(Prefs, AMissingDirectoryKeepsValuesInMemoryWithOneWarning) {
    TempDir d;
    testing::internal::CaptureStderr();
    FilePrefs p(d.file("no-such-dir/prefs.json"));
    p.set("sv", "{\"level\":1}");
    p.set("sv", "{\"level\":2}");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.saving());
    EXPECT_EQ(p.get("sv"), "{\"level\":2}");
    // Covers the constructor and both sets: the warning comes once, and the newline count below
    // shows that nothing else was printed.
    EXPECT_EQ(count(err, "cannot take the lock " + d.file("no-such-dir/prefs.json.lock")), 1u) << err;
    EXPECT_EQ(count(err, "\n"), 1u) << err;
    EXPECT_FALSE(fs::exists(d.file("no-such-dir")));
}

TEST(Prefs, AFailedSaveIsTriedAgainAtTheNextSave) {
    TempDir d;
    const std::string path = d.file("prefs.json");
    FilePrefs p(path);
    // This save succeeds and creates the file, which is then swapped for a directory to make the
    // later ones fail.
    p.set("sv", "{\"level\":1}");
    // Nothing can be renamed over a directory: every save fails while it is there.
    fs::remove(path);
    fs::create_directory(path);
    testing::internal::CaptureStderr();
    p.set("sv", "{\"level\":2}");
    p.set("sv", "{\"level\":3}");
    const std::string failing = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(p.lastSaveFailed());
    // Two saves failed but one line was printed: a run of failures is reported once, until a save
    // works again.
    EXPECT_EQ(count(failing, "\n"), 1u) << failing;
    // fs::remove takes away a directory only when it is empty, so this also relies on the failed
    // saves having put nothing inside it.
    fs::remove(path);
    testing::internal::CaptureStderr();
    p.set("sv", "{\"level\":4}");
    const std::string recovered = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(p.lastSaveFailed());
    EXPECT_NE(recovered.find("saved again"), std::string::npos) << recovered;
    EXPECT_EQ(readFile(path), "{\"sv\":\"{\\\"level\\\":4}\"}");
}

TEST(Prefs, AnUnreadableFileIsKeptBesideItWithOneMessage) {
    enum class Kind { Text, Fifo, Directory };
    // Each row is something found at the path at start. The reason is matched word for word inside
    // the warning's parentheses, and rewritten also picks the warning's ending: "{}" expects
    // "empty prefs", anything else "its readable values".
    const struct {
        const char* name;
        Kind kind;
        std::string content;
        std::string reason;
        std::string rewritten;  // the new prefs.json: what could be read
    } cases[] = {
        {"record not a string", Kind::Text, "{\"sv\":41}", "the value of \"sv\" is not a string", "{}"},
        {"record an object", Kind::Text, "{\"sv\":{\"level\":3}}", "the value of \"sv\" is not a string", "{}"},
        {"not JSON", Kind::Text, "[1,2", "it is not a JSON object", "{}"},
        {"cut short", Kind::Text, "{\"sv\":\"{\\\"level\\\":3}", "it is not a JSON object", "{}"},
        {"an array", Kind::Text, "[\"sv\"]", "it is not a JSON object", "{}"},
        {"empty", Kind::Text, "", "it is not a JSON object", "{}"},
        {"other value broken", Kind::Text, "{\"sv\":\"{\\\"level\\\":3}\",\"volume\":0.5}",
         "the value of \"volume\" is not a string", kLevel3},
        {"a pipe", Kind::Fifo, "", "it is not a regular file", "{}"},
        {"a directory", Kind::Directory, "", "it is not a regular file", "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each row, or the .broken file of one row would push the next row's
        // to .broken-2.
        TempDir d;
        const std::string path = d.file("prefs.json");
        if (c.kind == Kind::Text) writeFile(path, c.content);
        if (c.kind == Kind::Fifo) {
            // Opening a pipe for reading normally blocks until a writer comes, and none does here,
            // so a load that opened it before checking its type would hang the test.
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        if (c.kind == Kind::Directory) fs::create_directory(path);
        {
            testing::internal::CaptureStderr();
            FilePrefs p(path);
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(err, "ringsmith: warning: prefs file " + path + " is unreadable (" + c.reason + "); kept as " +
                               path + ".broken, starting with " +
                               (c.rewritten == "{}" ? "empty prefs" : "its readable values") + "\n");
            EXPECT_TRUE(p.saving());
        }
        switch (c.kind) {
            // Text must be kept byte for byte. The pipe and the directory are checked by type
            // alone, since reading the pipe would block.
            case Kind::Text: EXPECT_EQ(readFile(path + ".broken"), c.content); break;
            case Kind::Fifo: EXPECT_TRUE(fs::is_fifo(path + ".broken")); break;
            case Kind::Directory: EXPECT_TRUE(fs::is_directory(path + ".broken")); break;
        }
        // No set() was called, so the constructor itself has written the new file. In the "volume"
        // row the broken value is dropped and "sv" stays, which gives kLevel3.
        EXPECT_EQ(readFile(path), c.rewritten);
        // The file is sound again: the next start says nothing.
        testing::internal::CaptureStderr();
        FilePrefs again(path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

TEST(Prefs, AnEarlierBrokenFileIsNotReplaced) {
    TempDir d;
    const std::string path = d.file("prefs.json");
    writeFile(path + ".broken", "first");
    // Not a JSON object, so it has to be set aside while the name .broken is already taken.
    writeFile(path, "second");
    testing::internal::CaptureStderr();
    FilePrefs p(path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("kept as " + path + ".broken-2"), std::string::npos) << err;
    EXPECT_EQ(readFile(path + ".broken"), "first");
    EXPECT_EQ(readFile(path + ".broken-2"), "second");
}

TEST(Prefs, ASecondGameOnTheSameFileSaysSoAndSavesNothing) {
    TempDir d;
    const std::string path = d.file("prefs.json");
    FilePrefs first(path);
    first.set("sv", "{\"level\":3}");
    // Written after the first game started, so that game's own clean-up at start cannot have
    // removed it.
    writeFile(path + ".tmp-Zz9999", "a save of the first game in progress");
    testing::internal::CaptureStderr();
    FilePrefs second(path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "ringsmith: warning: another game is using " + d.path.string() +
                       "; this one plays without saving progress until that game ends\n");
    EXPECT_FALSE(second.saving());
    EXPECT_EQ(second.get("sv"), "{\"level\":3}");
    testing::internal::CaptureStderr();
    // The value stays in memory and the missing save is not reported again, as the warning at
    // start has covered it.
    second.set("sv", "{\"level\":9}");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(readFile(path), kLevel3);
    EXPECT_TRUE(fs::exists(path + ".tmp-Zz9999")) << "the second game must not touch the first one's files";
    first.set("sv", "{\"level\":4}");
    EXPECT_EQ(readFile(path), "{\"sv\":\"{\\\"level\\\":4}\"}");
}

TEST(Prefs, ASecondGameLeavesABrokenFileToTheFirst) {
    TempDir d;
    const std::string path = d.file("prefs.json");
    FilePrefs first(path);
    // The file breaks after the first game has loaded it. The second one lacks the lock, so it
    // must neither rename nor rewrite it.
    writeFile(path, "{\"sv\":41}");
    testing::internal::CaptureStderr();
    FilePrefs second(path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("unreadable"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(path + ".broken"));
    EXPECT_EQ(readFile(path), "{\"sv\":41}");
}

TEST(Prefs, TheLockEndsWithTheGame) {
    TempDir d;
    const std::string path = d.file("prefs.json");
    { FilePrefs first(path); }
    FilePrefs next(path);
    EXPECT_TRUE(next.saving());
}

// A second game keeps its values in memory while the first plays; once the
// first has ended it takes the lock at its next save, reads the file again
// (the stored values win) and saves from then on.
TEST(Prefs, ASecondGameSavesOnceTheFirstHasEnded) {
    TempDir d;
    const std::string path = d.file("prefs.json");
    auto first = std::make_unique<FilePrefs>(path);
    first->set("sv", "{\"level\":112}");
    testing::internal::CaptureStderr();
    FilePrefs second(path);
    // Kept in memory while the first game holds the lock. The next line then makes the stored
    // level 117, newer than the 112 this game loaded.
    second.set("sound", "off");
    first->set("sv", "{\"level\":117}");
    EXPECT_FALSE(second.saving());
    first.reset();
    // This save finds the lock free, takes it and reads the file again before writing.
    second.set("vibration", "off");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(second.saving());
    EXPECT_EQ(count(err, "has ended; this one saves progress from now on"), 1u) << err;
    EXPECT_EQ(count(err, "\n"), 2u) << err;
    EXPECT_EQ(second.get("sv"), "{\"level\":117}");
    // Both sides are merged: "sv" is the stored 117, not the 112 loaded earlier, and "sound", set
    // without the lock, is not lost.
    EXPECT_EQ(readFile(path), "{\"sound\":\"off\",\"sv\":\"{\\\"level\\\":117}\",\"vibration\":\"off\"}");
    FilePrefs third(path);
    EXPECT_FALSE(third.saving()) << "the second game holds the lock now";
}

TEST(Prefs, ALinkIsWrittenThroughNotReplaced) {
    const struct {
        const char* name;
        bool relative;
    } cases[] = {{"absolute link", false}, {"relative link", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        fs::create_directory(d.file("real"));
        const std::string target = d.file("real/prefs.json");
        writeFile(target, kLevel3);
        const std::string link = d.file("prefs.json");
        // A relative target counts from the link's own directory, not from the working directory,
        // so the save has to resolve it that way.
        fs::create_symlink(c.relative ? "real/prefs.json" : target, link);
        {
            FilePrefs p(link);
            EXPECT_EQ(p.get("sv"), "{\"level\":3}");
            p.set("sv", "{\"level\":4}");
        }
        // Renaming a temporary file over the link's path would leave a plain file here and the old
        // level 3 in the target.
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(readFile(target), "{\"sv\":\"{\\\"level\\\":4}\"}");
        for (const char* dir : {"", "real"})
            for (const auto& e : fs::directory_iterator(d.file(dir)))
                EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

// Progress a full disk kept out is written once more as the game ends.
TEST(Prefs, AFailedSaveIsTriedAgainAtTheEnd) {
    const struct {
        const char* name;
        bool roomAtTheEnd;
    } cases[] = {{"room again", true}, {"still no room", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string path = d.file("prefs.json");
        testing::internal::CaptureStderr();
        {
            FilePrefs p(path);
            p.set("sv", "{\"level\":1}");
            fs::remove(path);
            fs::create_directory(path);  // nothing can be renamed over it
            p.set("sv", "{\"level\":2}");
            // The last chance to make room: p ends at the close of this block, and its destructor
            // makes the final try.
            if (c.roomAtTheEnd) fs::remove(path);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.roomAtTheEnd) {
            EXPECT_EQ(readFile(path), "{\"sv\":\"{\\\"level\\\":2}\"}");
            EXPECT_EQ(count(err, "saved again"), 1u) << err;
        } else {
            EXPECT_TRUE(fs::is_directory(path));
            EXPECT_EQ(count(err, "could not be written at exit"), 1u) << err;
        }
        // One line for the failed save and one for the outcome of the last try, in both cases.
        EXPECT_EQ(count(err, "\n"), 2u) << err;
    }
}
