// A stage added to the round's list: a trivial one between polishing and
// setting the gem is entered, played and left in its turn, with its own hints
// and analytics, and the round still ends with the gem in its seat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/GameController.h"
#include "core/RoundContext.h"
#include "core/Stage.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "round/RoundFixture.h"

using namespace rs;

namespace {

// Played by itself: half a second after its hints come up it is done.
class EngravingStage final : public Stage {
public:
    std::vector<std::string>* log = nullptr;
    EngravingStage() {
        hints.finger = 1;
        hints.text = 3;
        hints.analytics = 9;
        hints.camera = "polishing";
    }

    Routine enter(RoundContext& round, Stage* previous) override {
        log->push_back("enter after " + (previous ? previous->name : std::string("none")));
        co_await Stage::enter(round, previous);
    }
    void begin(RoundContext& round) override {
        log->push_back("begin, hints " + std::to_string(round.fingerType) + "/" + std::to_string(round.tutorialText) +
                       (round.Fingers[1]->activeSelf() ? " shown" : " hidden"));
    }
    Routine play(RoundContext& round) override {
        co_await seconds(0.5);
        log->push_back(std::string("played as ") + round.playing);
    }
    Routine leave(RoundContext&) override {
        log->push_back("leave");
        co_return;
    }
};

}  // namespace

TEST(AddedStage, RunsInItsTurnWithItsHintsAndAnalytics) {
    for (const bool freeing : {false, true}) {
        test::RoundFixture f(2, freeing);
        GameController& d = *instanceOf<GameController>(*f.world);
        std::vector<std::string> log;
        EngravingStage& engraving = f.world->createObject("Engraving").addComponent<EngravingStage>();
        engraving.name = "engraving";
        engraving.log = &log;
        auto at = d.stages.begin();
        while (at != d.stages.end() && (*at)->name != "setting") ++at;
        ASSERT_NE(at, d.stages.end());
        d.stages.insert(at, Ref<Stage>(&engraving));

        const int frames = f.playRounds(1, 60 * 300);
        ASSERT_LT(frames, 60 * 300) << "the round did not finish";
        EXPECT_EQ(log, (std::vector<std::string>{"enter after polishing", "begin, hints 1/3 shown",
                                                 "played as engraving", "leave"}));
        std::vector<std::string> names;
        for (const auto& e : f.analytics.events) names.push_back(std::string(e.name()) + std::to_string(e.number));
        const std::vector<std::string> expected{
            "level_started1",  "round_started3",  "level_complete1", "level_started2",  "level_complete2",
            "level_started3",  "level_complete3", "level_started4",  "level_complete4", "level_started9",
            "level_complete9", "level_started5",  "level_complete5", "round_complete3"};
        EXPECT_EQ(names, expected) << "freeing " << freeing;
        EXPECT_EQ(f.prefs.get("sv"), "{\"level\":3}");
    }
}
