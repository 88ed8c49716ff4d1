/*
 * Destroys sphere-tagged objects while they overlap this trigger, not only on entry.
 */
#include "stage4/Polishing.h"

#include "platform/physics/Collider.h"
#include "platform/scene/GameObject.h"

namespace rs {

void Polishing::onTriggerStay(Collider& other) {
    if (other.gameObject().compareTag("sphere")) destroy(other.gameObject());
}

}  // namespace rs
