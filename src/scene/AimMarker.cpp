/*
 * Hides the marker's mesh once the game controller exists and has level 1 passed, then disables
 * itself; until then each update checks again.
 */
#include "scene/AimMarker.h"

#include "core/GameController.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

namespace rs {

void AimMarker::onUpdate() {
    const GameController* director = GameController::instance.get();
    if (!director || !director->level_1_passed) return;
    if (MeshRenderer* r = gameObject().getComponent<MeshRenderer>()) r->setEnabled(false);
    setEnabled(false);
}

}  // namespace rs
