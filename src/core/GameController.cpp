#include "core/GameController.h"

#include <limits>

#include "core/SaveController.h"
#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"

namespace rs {

Ref<GameController> GameController::instance;

void GameController::onCreate() {
    if (!claimInstance(instance, *this)) return;
}

std::string GameController::missingProps() const {
    std::string missing;
    auto need = [&missing](bool ok, const char* what) {
        if (ok) return;
        if (!missing.empty()) missing += ", ";
        missing += what;
    };
    need(Fingers.size() >= 3, "Fingers (3)");
    for (const auto& f : Fingers) need(static_cast<bool>(f), "a Fingers entry");
    need(Tutorial_Text.size() >= 5, "Tutorial_Text (5)");
    for (const auto& t : Tutorial_Text) need(static_cast<bool>(t), "a Tutorial_Text entry");
    need(static_cast<bool>(FormMeshRenderer1), "FormMeshRenderer1");
    need(static_cast<bool>(FormMeshRenderer2), "FormMeshRenderer2");
    need(FormMeshes.size() >= 3, "FormMeshes (3)");
    need(static_cast<bool>(CamTransform), "CamTransform");
    need(CamPos.size() >= 6, "CamPos (6)");
    need(CamRot.size() >= 6, "CamRot (6)");
    need(SaveController::instance.get() != nullptr, "a SaveController");
    return missing;
}

void GameController::onStart() {
    // A second director removes itself on creation but still gets its first
    // frame before it goes: only the registered one runs the round.
    if (instance.get() != this) return;
    // An unfinished scene must not take the app down: say what is missing and
    // leave the round unstarted.
    const std::string missing = missingProps();
    if (!missing.empty()) {
        logError("round director: the scene lacks " + missing + "; the round does not start");
        ended = true;
        return;
    }
    startRoutine("ManiAnim");
    world().analytics().roundStarted(roundNumber(SaveController::instance->sv.level), -1, -1);
}

void GameController::onUpdate() {
    if (instance.get() != this) return;
    if (!ended) {
        if (input().anyHeld()) {
            fingerFloat = 0;
            for (int i = 0; i < 3; ++i) Fingers[i]->setActive(false);
            for (auto& t : Tutorial_Text) t->setActive(false);
        }
        fingerFloat += time().deltaTime();
        if (fingerFloat > 3) {
            Fingers[fingerType]->setActive(true);
            for (size_t i = 0; i < Tutorial_Text.size(); ++i)
                Tutorial_Text[i]->setActive(static_cast<int>(i) == tutorialText);
        }
    }
    if (speedAnim && input().anyDown()) time().setTimeScale(clamp(time().timeScale() + 0.15f, 1.0f, 2.0f));
}

int GameController::roundNumber(int level) {
    return level < std::numeric_limits<int>::max() ? level + 1 : level;
}

Vec3 GameController::SmoothLerp(Vec3 v1, Vec3 v2, float t) {
    return {smoothStep(v1.x, v2.x, t), smoothStep(v1.y, v2.y, t), smoothStep(v1.z, v2.z, t)};
}

Routine GameController::routineNamed(std::string_view name) {
    if (name == "ManiAnim") return ManiAnim();
    return {};
}

}  // namespace rs
