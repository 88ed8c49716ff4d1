#include "scene/StageTable.h"

#include <algorithm>

#include "core/RoundLayout.h"
#include "core/Stage.h"

namespace rs {

const StageTable& gameStages() {
    // Each line sits where the stage's props leave the screen free: below the
    // table while smashing and drilling, above the props otherwise (the pick
    // comes up from below the gem's shell).
    // clang-format off
    static const StageTable table{
        // name       builder           camera       hint line                                        swiped hint line               analytics, bot, skip-to
        {"smashing",  makeStage1Scene,  "smashing",  {"Swipe and let go to smash the rocks!", 0.09f}, {}, 1, BotPlay::Smash,   false},
        {"pouring",   nullptr,          "pouring",   {"Tap to pour the gold!", 0.86f},                {}, 2, BotPlay::Pour,    false},
        {"drilling",  makeStage2Scene,  "",          {"Press and hold to drill!", 0.09f},             {"Swipe down to drill!", 0.09f},                 3, BotPlay::Drill,   true},
        {"freeing",   makeStage34Scene, "freeing",   {"Hold and drag to chip the rock away!", 0.86f}, {},                                             0, BotPlay::FreeGem, true},
        {"polishing", makeStage34Scene, "polishing", {"Rub the gem to make it shine!", 0.84f},        {}, 4, BotPlay::Polish,  true},
        {"setting",   nullptr,          "setting",   {"Drag the gem into the ring!", 0.86f},          {}, 5, BotPlay::SetGem,  true},
    };
    // clang-format on
    return table;
}

const StageRow* findStage(const StageTable& table, std::string_view name) {
    for (const StageRow& row : table)
        if (row.name == name) return &row;
    return nullptr;
}

int stageIndex(const StageTable& table, const StageRow* row) { return row ? static_cast<int>(row - table.data()) : -1; }

std::string skipToNames(const StageTable& table) {
    std::vector<std::string> names;
    for (const StageRow& row : table)
        if (row.skipTo) names.push_back(row.name);
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
    return out;
}

std::vector<std::string> cameraKeyNames(const StageTable& table) {
    std::vector<std::string> keys;
    for (const StageRow& row : table)
        if (!row.camera.empty() && std::find(keys.begin(), keys.end(), row.camera) == keys.end())
            keys.push_back(row.camera);
    keys.push_back(layout::kFinaleCamera);
    return keys;
}

std::vector<StageHintText> hintTexts(const StageTable& table) {
    std::vector<StageHintText> texts;
    for (const StageRow& row : table)
        for (const StageHintText* line : {&row.hint, &row.swipeHint})
            if (!line->text.empty()) texts.push_back(*line);
    return texts;
}

void giveStageItsRow(const StageTable& table, const StageRow& row, Stage& stage) {
    stage.name = row.name;
    stage.hints.camera = row.camera;
    stage.hints.analytics = row.analytics;
    // A stage without a line of its own keeps the one before. The lines are
    // numbered as hintTexts lists them.
    stage.hints.text = stage.hints.swipeText = -1;
    int index = 0;
    for (const StageRow& r : table) {
        if (&r == &row) {
            if (!r.hint.text.empty()) stage.hints.text = index++;
            if (!r.swipeHint.text.empty()) stage.hints.swipeText = index;
            return;
        }
        index += !r.hint.text.empty() + !r.swipeHint.text.empty();
    }
}

}  // namespace rs
