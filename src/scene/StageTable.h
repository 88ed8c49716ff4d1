#pragma once
// The round's stages, one row each, in the order they are played. The scene,
// the autoplay bot, the command line and the tests read this table; nothing
// else spells a stage's name.
#include <string>
#include <string_view>
#include <vector>

#include "scene/ScenePart.h"

namespace rs {

class Stage;

// How the autoplay bot plays a stage; Unset is a row the bot cannot play.
enum class BotPlay { Unset, Smash, Pour, Drill, FreeGem, Polish, SetGem, Tap };

using ScenePartMaker = std::unique_ptr<ScenePart> (*)(World&, const Config&, const GameClips&);

// A hint line shown while the stage waits for the player.
struct StageHintText {
    std::string text;     // empty: the stage shows no line of its own
    float height = 0.5f;  // of the line's centre, in fractions of the screen from the bottom
};

struct StageRow {
    std::string name;  // the stage's name in the round and for --skip-to
    // The builder of its props and the stage itself, run after the core's and in
    // the order of the rows; null for a stage built with the round's shared props
    // (cup, mould, finished ring), whose builder runs after every stage's own.
    ScenePartMaker part = nullptr;
    std::string camera;  // the camera key of its view; empty keeps the view before
    StageHintText hint;
    // The line instead when the stage is played by swiping (drilling steered
    // by drags); empty: the same line either way.
    StageHintText swipeHint;
    int analytics = 0;  // level_started/level_complete number; 0 sends none
    BotPlay bot = BotPlay::Unset;
    bool skipTo = false;  // --skip-to and playtest links may hand over here
};

using StageTable = std::vector<StageRow>;

// The game's own round.
const StageTable& gameStages();

// Null when no row has that name.
const StageRow* findStage(const StageTable& table, std::string_view name);
// The row's place in the round; -1 for null.
int stageIndex(const StageTable& table, const StageRow* row);
// "drilling, freeing, polishing or setting": the names --skip-to accepts.
std::string skipToNames(const StageTable& table);
// The camera keys in the order of the designer's lists: each stage's own, in
// the round's order and once each, then the finale's.
std::vector<std::string> cameraKeyNames(const StageTable& table);
// The hint lines in the order of the round's Tutorial_Text objects.
std::vector<StageHintText> hintTexts(const StageTable& table);
// Gives the stage its name, camera, hint lines and analytics number from its row.
void giveStageItsRow(const StageTable& table, const StageRow& row, Stage& stage);

}  // namespace rs
