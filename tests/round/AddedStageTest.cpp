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
#include "platform/services/Json.h"
#include "platform/services/TempDir.h"
#include "round/RoundFixture.h"
#include "scene/GameScene.h"
#include "scene/ScenePart.h"
#include "scene/StageTable.h"
#include "scene/designer/Config.h"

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

// A row with a camera key of its own needs its keyframe in the designer file:
// without one the file is refused with the field named, and with one the
// round frames the stage from it.
TEST(AddedStage, ANewCameraKeyNeedsItsKeyframeInTheDesignerFile) {
    StageTable table = withEngraving();
    for (StageRow& row : table)
        if (row.name == "engraving") row.camera = "engraving";
    EXPECT_EQ(cameraKeyNames(table), (std::vector<std::string>{"smashing", "pouring", "freeing", "polishing",
                                                               "engraving", "setting", "finale"}));
    Json j = Json::parse(test::readFile(defaultConfigPath()));
    World world;
    try {
        registerGameScene(world, Config::fromText(j.dump(), "scene.json"), nullptr, table);
        FAIL() << "a designer file short of a keyframe was taken";
    } catch (const ConfigError& e) {
        EXPECT_NE(std::string(e.what()).find("director.CamPos: has 6 entries, needs at least 7"), std::string::npos)
            << e.what();
    }

    // The engraving's keyframe goes in its place in the round, before the setting's.
    for (const char* field : {"CamPos", "CamRot"}) {
        Json& keys = j["director"][field];
        keys.insert(keys.begin() + 4, keys[3]);
    }
    World played;
    registerGameScene(played, Config::fromText(j.dump(), "scene.json"), nullptr, table);
    played.loadSceneNow(0);
    const RoundContext& round = *instanceOf<RoundContext>(played);
    EXPECT_EQ(round.cameraKey("engraving").position, round.cameraKey("polishing").position);
    EXPECT_EQ(round.cameraKey("setting").position,
              Vec3(j["director"]["CamPos"][5][0].get<float>(), j["director"]["CamPos"][5][1].get<float>(),
                   j["director"]["CamPos"][5][2].get<float>()));
}
