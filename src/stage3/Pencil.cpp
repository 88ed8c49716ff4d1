#include "stage3/Pencil.h"

#include "platform/physics/Collider.h"
#include "platform/scene/Instance.h"
#include "stage3/Level_3.h"

namespace rs {

void Pencil::onTriggerEnter(Collider& other) {
    // The pick outlives the controller by its exit slide; nothing to report then.
    if (Level_3* level = instanceOf<Level_3>(world())) level->Triggered(other.transform());
}

}  // namespace rs
