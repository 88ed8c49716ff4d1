// A stage added to the round through its table alone: one row and a builder
// of its own put an engraving stage between polishing and setting the gem; the
// bot plays it from its row, the round enters, plays and leaves it in its
// turn with the row's hint line and analytics, and still ends with the gem in
// its seat. A row the bot cannot play stops the bot before any round.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/GameController.h"
#include "core/RoundContext.h"
#include "core/Stage.h"
#include "platform/render/Text.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "round/RoundFixture.h"
#include "scene/ScenePart.h"
#include "scene/StageTable.h"

using namespace rs;

namespace {

std::vector<std::string> engravingLog;

// Done after three taps while its hints are up.
class EngravingStage final : public Stage {
public:
    int taps = 0;

    Routine enter(RoundContext& round, Stage* previous) override {
        engravingLog.push_back("enter after " + (previous ? previous->name : std::string("none")));
        co_await Stage::enter(round, previous);
    }
    void begin(RoundContext& round) override {
        const GameObject& line = *round.Tutorial_Text[round.tutorialText];
        engravingLog.push_back("begin, finger " + std::to_string(round.fingerType) + " " +
                               (round.Fingers[round.fingerType]->activeSelf() ? "shown" : "hidden") + ", \"" +
                               line.getComponent<Text>()->text + "\"");
    }
    Routine play(RoundContext& round) override {
        co_await waitUntil([this] { return taps >= 3; });
        engravingLog.push_back("played as " + round.playing + " in " + std::to_string(taps) + " taps");
    }
    Routine leave(RoundContext&) override {
        engravingLog.push_back("leave");
        co_return;
    }
    void onUpdate() override {
        const RoundContext* round = instanceOf<RoundContext>(world());
        if (round && round->playing == name && !round->ended && input().anyDown()) ++taps;
    }
};

class EngravingScene final : public ScenePart {
public:
    void build(SceneContext& ctx) override {
        EngravingStage& stage = ctx.world.createObject("Engraving").addComponent<EngravingStage>();
        stage.hints.finger = 1;
        ctx.addStage("engraving", stage);
    }
};

std::unique_ptr<ScenePart> makeEngravingScene(World&, const Config&, const GameClips&) {
    return std::make_unique<EngravingScene>();
}

StageTable withEngraving() {
    StageTable table = gameStages();
    StageRow row;
    row.name = "engraving";
    row.part = makeEngravingScene;
    row.camera = "polishing";
    row.hint = {"Tap to engrave the ring!", 0.8f};
    row.analytics = 9;
    row.bot = BotPlay::Tap;
    auto at = table.begin();
    while (at != table.end() && at->name != "setting") ++at;
    table.insert(at, row);
    return table;
}

}  // namespace

TEST(AddedStage, ARowAndABuilderPutItInTheRoundAndTheBotPlaysIt) {
    const StageTable table = withEngraving();
    for (const bool freeing : {false, true}) {
        engravingLog.clear();
        test::RoundFixture f(2, freeing, false, 1, true, table);
        const int frames = f.playRounds(1, 60 * 300);
        ASSERT_LT(frames, 60 * 300) << "the round did not finish";
        EXPECT_EQ(engravingLog, (std::vector<std::string>{"enter after polishing",
                                                          "begin, finger 1 shown, \"Tap to engrave the ring!\"",
                                                          "played as engraving in 3 taps", "leave"}));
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

TEST(AddedStage, ARowTheBotCannotPlayIsAnErrorWhenTheBotIsMade) {
    StageTable table = withEngraving();
    for (StageRow& row : table)
        if (row.name == "engraving") row.bot = BotPlay::Unset;
    World world;
    try {
        AutoplayBot bot(world, "", table);
        FAIL() << "the bot was made";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "autoplay: the bot cannot play the stage \"engraving\"");
    }
    EXPECT_EQ(AutoplayBot::unplayable(gameStages()), "") << "the game's own stages";
}
