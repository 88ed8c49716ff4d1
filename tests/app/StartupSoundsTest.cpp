#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/App.h"
#include "core/SoundController.h"
#include "platform/scene/Instance.h"
#include "platform/services/Analytics.h"
#include "platform/services/Prefs.h"

using namespace rs;

// The first frame does not wait for the synthesizer: the game's sounds are
// made over the frames after it, in small steps, the first strike's knock first.
TEST(StartupSounds, MadeOverTheFramesAfterTheFirst) {
    MemoryPrefs prefs;
    MemoryAnalytics analytics;
    Options o;
    o.seed = 3;
    o.dataDir =
        (std::filesystem::temp_directory_path() / ("ringsmith-" + std::to_string(::getpid()) + "-sounds")).string();
    Services s;
    s.prefs = &prefs;
    s.analytics = &analytics;
    App app(o, s);
    const SoundController* sound = instanceOf<SoundController>(app.world());
    ASSERT_NE(sound, nullptr);
    const AudioClipPtr cues[] = {sound->dragClip, sound->rubyClip, sound->stoneClip, sound->endClip,
                                 sound->drillEndClip};
    const auto madeCount = [&] {
        int n = 0;
        for (const AudioClipPtr& c : cues) n += c && c->made();
        return n;
    };
    EXPECT_EQ(madeCount(), 0) << "made while the scene was built";
    app.frame(1.0f / 60);
    EXPECT_EQ(madeCount(), 0) << "made in the first frame";
    // A step of synthesis a frame: spread over many frames, done within two seconds.
    int frames = 0;
    while (madeCount() < 5 && frames < 120) {
        app.frame(1.0f / 60);
        ++frames;
        if (frames == 20) {
            EXPECT_TRUE(sound->stoneClip->made()) << "the knock, heard at the first strike, comes first";
        }
    }
    EXPECT_EQ(madeCount(), 5);
    EXPECT_GT(frames, 20) << "a step a frame, not a sound a frame";
    std::filesystem::remove_all(o.dataDir);
}
