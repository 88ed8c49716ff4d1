/*
 * Tests what the core scene part reads from the designer config and what it builds from it. The
 * config tests change the shipped JSON in memory, pass it to makeCoreScene and compare the text of
 * the ConfigError, so field path, value and range are all pinned. The schema test holds the
 * editor's titles and limits against a table. The built tests share a fixture that loads the
 * shipped file, builds the part into a fresh World and keeps the director and round it produced.
 * Their bodies compare many of the built values with the same JSON, so those checks follow the
 * file when its numbers are retuned.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/GameController.h"
#include "core/GameSettings.h"
#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "core/SoundController.h"
#include "platform/render/Camera.h"
#include "platform/render/Text.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Json.h"
#include "platform/services/TempDir.h"
#include "scene/GameScene.h"
#include "scene/ScenePart.h"
#include "scene/StageTable.h"
#include "scene/designer/Config.h"
#include "scene/sounds/Clips.h"

namespace rs {
namespace {

// Parsed afresh on each call, so an edit made for one case cannot leak into the next.
Json shipped() { return Json::parse(test::readFile(defaultConfigPath())); }

// The message the core part gives for the shipped file changed by `edit`; empty when it loads.
std::string errorFor(const std::function<void(Json&)>& edit) {
    Json j = shipped();
    edit(j);
    World w;
    try {
        // The edited JSON is written out and parsed again, so a case takes the same route as text
        // from a file; "scene.json" is the name that opens the messages. The returned part is
        // dropped without being built, which means a bad number has to be refused by fromText or
        // makeCoreScene, before build() runs.
        makeCoreScene(w, Config::fromText(j.dump(), "scene.json"), makeGameClips(), gameStages());
    } catch (const ConfigError& e) {
        return e.what();
    }
    return "";
}

// The baseline for the table below: if the untouched file failed to load, the cases there would
// report that failure instead of their own edit.
TEST(CoreSceneConfig, ShippedNumbersLoad) {
    EXPECT_EQ(errorFor([](Json&) {}), "");
}

TEST(CoreSceneConfig, BrokenNumbersAreNamedPrecisely) {
    struct Case {
        const char* what;
        std::function<void(Json&)> edit;
        const char* message;
    };
    // An empty message means the edited file must still load. Each edit spoils one thing, so the
    // expected message does not depend on the order in which fields are checked. Paths count from
    // zero: CamPos[2][0] is the x of the third keyframe.
    const Case cases[] = {
        // A file from before a section or field existed takes the shipped numbers.
        {"no tuning", [](Json& j) { j.erase("tuning"); }, ""},
        {"no director", [](Json& j) { j.erase("director"); }, ""},
        {"tuning not an object", [](Json& j) { j["tuning"] = 3; }, "scene.json: tuning: must be an object"},
        {"field missing", [](Json& j) { j["tuning"].erase("goldValue"); }, ""},
        {"a camera far out", [](Json& j) { j["director"]["CamPos"][2][0] = 1e30; },
         "scene.json: director.CamPos[2][0]: 1e+30 is outside its range -50 to 50"},
        {"a camera turned without end", [](Json& j) { j["director"]["CamRot"][1][1] = -1e30; },
         "scene.json: director.CamRot[1][1]: -1e+30 is outside its range -360 to 360"},
        {"model above range", [](Json& j) { j["tuning"]["hammerModel"] = 3; },
         "scene.json: tuning.hammerModel: 3 is outside its range 0 to 2"},
        {"model below range", [](Json& j) { j["tuning"]["hammerModel"] = -1; },
         "scene.json: tuning.hammerModel: -1 is outside its range 0 to 2"},
        {"model not whole", [](Json& j) { j["tuning"]["hammerModel"] = 1.5; },
         "scene.json: tuning.hammerModel: must be a whole number"},
        {"scale below range", [](Json& j) { j["tuning"]["hammerScale"] = 0.5; },
         "scene.json: tuning.hammerScale: 0.5 is outside its range 1 to 3"},
        {"scale above range", [](Json& j) { j["tuning"]["hammerScale"] = 3.5; },
         "scene.json: tuning.hammerScale: 3.5 is outside its range 1 to 3"},
        {"scale as text", [](Json& j) { j["tuning"]["hammerScale"] = "big"; },
         "scene.json: tuning.hammerScale: must be a number"},
        {"rock count as text", [](Json& j) { j["tuning"]["RockCount"] = "4"; },
         "scene.json: tuning.RockCount: must be a whole number"},
        {"no strength classes", [](Json& j) { j["tuning"]["ForceValues"] = Json::array(); },
         "scene.json: tuning.ForceValues: has 0 entries, needs at least 1"},
        {"thresholds not an array", [](Json& j) { j["tuning"]["ForceValues"] = 0.5; },
         "scene.json: tuning.ForceValues: must be an array"},
        {"threshold as text", [](Json& j) { j["tuning"]["ForceValues"][1] = "x"; },
         "scene.json: tuning.ForceValues[1]: must be a number"},
        {"short part counts",
         [](Json& j) {
             // ForceValues ships with three strength classes, so two entries leave the last class
             // without a part count. The lists that run beside ForceValues must be at least as
             // long as it is, and the message says where the 3 comes from.
             j["tuning"]["RockPartCount"] = {1, 2};
         },
         "scene.json: tuning.RockPartCount: has 2 entries, needs at least 3 (one per entry of tuning.ForceValues)"},
        {"short gold counts", [](Json& j) { j["tuning"]["GoldPartCount"] = {1}; },
         "scene.json: tuning.GoldPartCount: has 1 entries, needs at least 3 (one per entry of tuning.ForceValues)"},
        {"short radii", [](Json& j) { j["tuning"]["HammerRadius"] = Json::array(); },
         "scene.json: tuning.HammerRadius: has 0 entries, needs at least 3 (one per entry of tuning.ForceValues)"},
        {"short vibrations",
         [](Json& j) {
             j["tuning"]["VibroValues"] = {0, 1};
         },
         "scene.json: tuning.VibroValues: has 2 entries, needs at least 3 (one per entry of tuning.ForceValues)"},
        {"vibration as text", [](Json& j) { j["tuning"]["VibroValues"][2] = "heavy"; },
         "scene.json: tuning.VibroValues[2]: must be a whole number"},
        {"gold count not whole", [](Json& j) { j["tuning"]["GoldPartCount"][0] = 1.5; },
         "scene.json: tuning.GoldPartCount[0]: must be a whole number"},
        {"switch as text", [](Json& j) { j["director"]["TEST_level_3"] = "yes"; },
         "scene.json: director.TEST_level_3: must be true or false"},
        {"five keyframes", [](Json& j) { j["director"]["CamPos"].erase(5); },
         "scene.json: director.CamPos: has 5 entries, needs at least 6"},
        {"keyframe of two numbers",
         [](Json& j) {
             // The braces make a JSON array of two numbers, so the keyframe has the right type and
             // the wrong length; the message covers both with one wording.
             j["director"]["CamRot"][3] = {1, 2};
         },
         "scene.json: director.CamRot[3]: must be an array of 3 numbers [x, y, z]"},
        {"keyframe with text", [](Json& j) { j["director"]["CamPos"][0][1] = "6"; },
         "scene.json: director.CamPos[0][1]: must be a number"},
        {"unpaired keyframes",
         [](Json& j) {
             // push_back on an array takes the braces as one element, so CamRot grows by a single
             // keyframe to seven while CamPos keeps six. Seven passes the minimum of six, which
             // leaves the pairing rule as the one that refuses the file.
             j["director"]["CamRot"].push_back({0, 0, 0});
         },
         "scene.json: director.CamRot: has 7 entries, director.CamPos has 6; they are pairs"},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run lists all the
    // cases that differ, each with its label.
    for (const Case& c : cases) EXPECT_EQ(errorFor(c.edit), c.message) << c.what;
}

TEST(CoreSceneConfig, UnreadableFilesAreNamed) {
    try {
        // The object is never closed, so the parser itself gives up and the loader has to turn
        // that into a ConfigError.
        Config::fromText("{\"tuning\": {", "bad.json");
        // Reached when nothing was thrown; FAIL also leaves the test function, so the later blocks
        // do not run.
        FAIL();
    } catch (const ConfigError& e) {
        // rfind with position 0 can match at the very start alone, which makes this a prefix test.
        // The rest of the message is left open.
        EXPECT_EQ(std::string(e.what()).rfind("bad.json: not valid JSON", 0), 0u) << e.what();
    }
    try {
        // Valid JSON, but an array where the sections need an object; this is a separate message
        // from the parse failure above.
        Config::fromText("[1, 2]", "list.json");
        FAIL();
    } catch (const ConfigError& e) {
        EXPECT_STREQ(e.what(), "list.json: the top level must be a JSON object");
    }
    World w;
    try {
        // The file is opened during registration, so a wrong path shows up here and not at the
        // first scene load.
        registerGameScene(w, "/nonexistent/scene.json");
        FAIL();
    } catch (const ConfigError& e) {
        EXPECT_STREQ(e.what(), "/nonexistent/scene.json: cannot open the scene file");
    }
}

TEST(CoreSceneConfig, SchemaTitlesAndRangesMatchTheTuningTable) {
    std::ifstream in(assetsDir() + "/scene.schema.json");
    ASSERT_TRUE(in) << "scene.schema.json ships beside scene.json";
    std::stringstream ss;
    ss << in.rdbuf();
    // The schema is const, and operator[] on a const Json must not be given a key that is absent.
    // That is why each field is checked with contains, under ASSERT, before its title is read.
    const Json schema = Json::parse(ss.str());
    const Json& tuning = schema["properties"]["tuning"]["properties"];
    struct Field {
        const char* name;
        const char* title;
    };
    const Field fields[] = {
        {"hammerModel", "Модель молота"},
        {"hammerScale", "Размер молота"},
        {"RockCount", "Кол-во камней"},
        {"goldValue", "Кусок золота заполняет тигель на"},
        {"ForceValues", "Сила удара молота"},
        {"RockPartCount", "Кол - во отвалившихся кусков"},
        {"GoldPartCount", "Кол-во кусков золота"},
        {"HammerRadius", "Радиус удара молота"},
        {"VibroValues", "Сила вибрации"},
    };
    for (const Field& f : fields) {
        ASSERT_TRUE(tuning.contains(f.name)) << f.name;
        EXPECT_EQ(tuning[f.name]["title"], f.title) << f.name;
        // Editor ranges on the first two; RockCount and goldValue are bounded so that a round
        // stays playable (the lists' bounds are on their entries).
        const std::string name = f.name;
        // The comparison works both ways: these four must carry a minimum of their own, and the
        // other five must not have one at this level.
        const bool ranged =
            name == "hammerModel" || name == "hammerScale" || name == "RockCount" || name == "goldValue";
        EXPECT_EQ(tuning[f.name].contains("minimum"), ranged) << f.name;
    }
    // The same limits appear in the loader's messages above, "0 to 2" for the model and "1 to 3"
    // for the scale. A change to either has to be made in both places.
    EXPECT_EQ(tuning["hammerModel"]["minimum"], 0);
    EXPECT_EQ(tuning["hammerModel"]["maximum"], 2);
    EXPECT_EQ(tuning["hammerScale"]["minimum"], 1);
    EXPECT_EQ(tuning["hammerScale"]["maximum"], 3);
}

// The core part alone, built into a world as a scene load does.
class CoreSceneBuilt : public ::testing::Test {
protected:
    // Declared before part, so it is destroyed after it. The two plain pointers below refer to
    // components living in this world and own nothing.
    World world;
    std::unique_ptr<ScenePart> part;
    GameController* director = nullptr;
    RoundContext* round = nullptr;
    void SetUp() override {
        const Config config = Config::load(defaultConfigPath());
        part = makeCoreScene(world, config, makeGameClips(), gameStages());
        // Starts with just the world and the config; build() fills in the camera, director and
        // round. The context and config end with SetUp, so what the tests need is copied into
        // members.
        SceneContext ctx{world, config};
        world.beginBuild();
        part->build(ctx);
        world.endBuild();
        director = ctx.director;
        round = ctx.round;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the bodies can use
        // director and round without checking them again.
        ASSERT_NE(ctx.camera, nullptr);
        ASSERT_EQ(director, instanceOf<GameController>(world));
        ASSERT_EQ(round, instanceOf<RoundContext>(world));
        // The parts must be wired to each other as well as present: the director refers to this
        // round, and the round moves this camera's transform.
        EXPECT_EQ(director->round.get(), round);
        EXPECT_EQ(round->CamTransform.get(), &ctx.camera->gameObject().transform());
    }
};

TEST_F(CoreSceneBuilt, ServicesAndHintsAreInPlace) {
    const Json j = shipped();
    ASSERT_TRUE(instanceOf<SaveController>(world));
    EXPECT_EQ(instanceOf<SaveController>(world)->sv.level, 0);  // read on creation, before any frame
    ASSERT_TRUE(instanceOf<GameSettings>(world));
    const GameSettings& s = *instanceOf<GameSettings>(world);
    // Compared with the JSON and not with literals, so retuning the shipped file does not break
    // the test.
    EXPECT_EQ(s.hammerModel, j["tuning"]["hammerModel"].get<int>());
    EXPECT_EQ(s.ForceValues.size(), j["tuning"]["ForceValues"].size());
    EXPECT_EQ(s.VibroValues.size(), j["tuning"]["VibroValues"].size());
    ASSERT_TRUE(instanceOf<SoundController>(world));
    const SoundController& sc = *instanceOf<SoundController>(world);
    for (const AudioClipPtr& c : {sc.dragClip, sc.rubyClip, sc.stoneClip, sc.endClip, sc.drillEndClip}) {
        ASSERT_TRUE(c);
        EXPECT_GT(c->length(), 0.05f);
    }
    EXPECT_EQ(round->TEST_level_3, j["director"]["TEST_level_3"].get<bool>());
    ASSERT_EQ(round->cameraKeys.size(), 6u);
    // Ties the stage name to its place in the file: "polishing" must read keyframe 3, the fourth
    // entry of CamPos. Reordering the keyframes or the names alone would fail here.
    EXPECT_EQ(round->cameraKey("polishing").position.x, j["director"]["CamPos"][3][0].get<float>());
    ASSERT_EQ(round->Fingers.size(), 3u);
    // One text per stage, and one for the drilling's other control scheme.
    ASSERT_EQ(round->Tutorial_Text.size(), 7u);
    // The hints must exist from the start but stay hidden until the round shows them.
    for (const auto& f : round->Fingers) {
        EXPECT_FALSE(f->activeSelf());
        EXPECT_NE(f->getComponent<ScreenImage>(), nullptr);
    }
    for (const auto& t : round->Tutorial_Text) {
        EXPECT_FALSE(t->activeSelf());
        const Text* text = t->getComponent<Text>();
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->text.empty());
    }
    // Index 2 has to be a drilling text, so the order of the list matters and not just its length.
    EXPECT_NE(round->Tutorial_Text[2]->getComponent<Text>()->text.find("drill"), std::string::npos);
}

// The fixture builds the core part alone, so the objects that other parts would supply are absent.
// The director must say so and keep ticking without a crash.
TEST_F(CoreSceneBuilt, WithoutTheRoundPropsTheDirectorWaitsQuietly) {
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) world.tick(1.0f / 60);
    // Ends the capture as well as returning the text, so the output of the sound check below goes
    // to the real stderr.
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("the round does not start"), std::string::npos) << err;
    // Sound must keep working although no round has started: after one more tick the world holds
    // an object named "stone".
    instanceOf<SoundController>(world)->PlayClip(SoundType::stone);
    world.tick(1.0f / 60);
    EXPECT_NE(world.find("stone"), nullptr);
}

}  // namespace
}  // namespace rs
