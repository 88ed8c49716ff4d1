#include "core/GameController.h"

#include "core/SaveController.h"
#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "platform/scene/World.h"
#include "platform/services/Analytics.h"

namespace rs {

Ref<GameController> GameController::instance;

void GameController::onCreate() {
    if (!claimInstance(instance, *this)) return;
}

void GameController::onStart() {
    startRoutine("ManiAnim");
    world().analytics().roundStarted(SaveController::instance->sv.level + 1, -1, -1);
}

void GameController::onUpdate() {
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

Vec3 GameController::SmoothLerp(Vec3 v1, Vec3 v2, float t) {
    return {smoothStep(v1.x, v2.x, t), smoothStep(v1.y, v2.y, t), smoothStep(v1.z, v2.z, t)};
}

Routine GameController::ManiAnim() {
    int level = SaveController::instance->sv.level;
    world().analytics().levelStarted(1);
    FormMeshRenderer1->setMesh(FormMeshes[level % 3]);
    FormMeshRenderer2->setMesh(FormMeshes[level % 3]);
    nextLevel = false;
    fingerType = 0;
    fingerFloat = 0;
    tutorialText = 0;
    for (size_t i = 0; i < Tutorial_Text.size(); ++i) Tutorial_Text[i]->setActive(i == 0);
    Fingers[0]->setActive(true);
    CamTransform->setPosition(CamPos[0]);
    CamTransform->setLocalEulerAngles(CamRot[0]);
    ended = false;
    co_await waitWhile([this] { return !nextLevel; });
}

Routine GameController::routineNamed(std::string_view name) {
    if (name == "ManiAnim") return ManiAnim();
    return {};
}

}  // namespace rs
