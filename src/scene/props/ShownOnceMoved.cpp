/*
 * Hides one object at start, then compares positions every frame until a move beyond 0.0001 shows
 * it and disables the component.
 */
#include "scene/props/ShownOnceMoved.h"

#include "platform/scene/GameObject.h"

namespace rs {

void ShownOnceMoved::onStart() {
    restingPosition = transform().position();
    if (Shown) Shown->setActive(false);
}

void ShownOnceMoved::onUpdate() {
    if (distance(transform().position(), restingPosition) < 1e-4f) return;
    if (Shown) Shown->setActive(true);
    setEnabled(false);
}

}  // namespace rs
