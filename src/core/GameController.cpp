#include "core/GameController.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/RoundContext.h"
#include "core/SaveController.h"
#include "core/Stage.h"
#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"

namespace rs {

void GameController::onCreate() {
    if (!claimInstance(*this)) return;
}

std::string GameController::missingProps() const {
    std::string missing;
    auto need = [&missing](bool ok, std::string_view what) { needProp(missing, ok, what); };
    const RoundContext* r = round.get();
    need(r != nullptr, "a RoundContext");
    if (r) {
        for (const auto& f : r->Fingers) need(static_cast<bool>(f), "a Fingers entry");
        for (const auto& t : r->Tutorial_Text) need(static_cast<bool>(t), "a Tutorial_Text entry");
        need(static_cast<bool>(r->CamTransform), "CamTransform");
    }
    // Each stage's finger, hint line and camera key, as many as the stages ask for.
    // The names are spelled out only for what is missing: a whole scene
    // starts every round without the heap.
    auto needHints = [&](const Stage& s) {
        if (!r) return;
        if (s.hints.finger < 0 || s.hints.finger >= static_cast<int>(r->Fingers.size()))
            need(false, "Fingers " + std::to_string(s.hints.finger) + " (" + s.name + ")");
        for (const int line : {s.hints.text, s.hints.swipeText})
            if (line >= static_cast<int>(r->Tutorial_Text.size()))
                need(false, "Tutorial_Text " + std::to_string(line) + " (" + s.name + ")");
        const bool keyed =
            s.hints.camera.empty() || std::any_of(r->cameraKeys.begin(), r->cameraKeys.end(),
                                                  [&s](const CameraKey& k) { return k.name == s.hints.camera; });
        if (!keyed) need(false, "the camera key \"" + s.hints.camera + "\"");
    };
    need(!stages.empty(), "stages");
    for (const auto& s : stages) {
        need(static_cast<bool>(s), "a stage");
        if (!s) continue;
        needHints(*s);
        const std::string lacks = s->missingProps();
        need(lacks.empty(), lacks);
    }
    need(static_cast<bool>(finale), "the finale");
    if (finale) needHints(*finale);
    need(instanceOf<SaveController>(world()) != nullptr, "a SaveController");
    return missing;
}

void GameController::onStart() {
    // A second director removes itself on creation but still gets its first
    // frame before it goes: only the registered one runs the round.
    if (instanceOf<GameController>(world()) != this) return;
    // An unfinished scene must not take the app down: say what is missing and
    // leave the round unstarted.
    const std::string missing = missingProps();
    if (!missing.empty()) {
        logError("round director: the scene lacks " + missing + "; the round does not start");
        if (RoundContext* r = round.get()) r->ended = true;
        return;
    }
    startRoutine("ManiAnim");
    world().analytics().roundStarted(roundNumber(round->level), -1, -1);
}

void GameController::onUpdate() {
    if (instanceOf<GameController>(world()) != this) return;
    RoundContext* r = round.get();
    if (!r) return;
    if (!r->ended) {
        if (input().anyHeld()) {
            r->fingerFloat = 0;
            for (auto& f : r->Fingers) f->setActive(false);
            for (auto& t : r->Tutorial_Text) t->setActive(false);
        }
        r->fingerFloat += time().deltaTime();
        if (r->fingerFloat > RoundContext::kHintDelay) {
            r->Fingers[r->fingerType]->setActive(true);
            r->showText(r->tutorialText);
        }
    }
    if (r->speedAnim && input().anyDown()) time().setTimeScale(clamp(time().timeScale() + 0.15f, 1.0f, 2.0f));
}

int GameController::roundNumber(int level) { return level < std::numeric_limits<int>::max() ? level + 1 : level; }

Routine GameController::routineNamed(std::string_view name) {
    if (name == "ManiAnim") return ManiAnim();
    return {};
}

}  // namespace rs
