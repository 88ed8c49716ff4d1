/*
 * Polls Level_1 until level_1_passed is set, then hides its own renderer and disables itself; with
 * no Level_1 it keeps waiting.
 */
#include "scene/props/AimMarker.h"

#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instance.h"
#include "stage1/Level_1.h"

namespace rs {

void AimMarker::onUpdate() {
    const Level_1* hammerStage = instanceOf<Level_1>(world());
    if (!hammerStage || !hammerStage->level_1_passed) return;
    if (MeshRenderer* r = gameObject().getComponent<MeshRenderer>()) r->setEnabled(false);
    setEnabled(false);
}

}  // namespace rs
