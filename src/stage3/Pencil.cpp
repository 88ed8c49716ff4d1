#include "stage3/Pencil.h"

#include "platform/physics/Collider.h"
#include "stage3/Level_3.h"

namespace rs {

void Pencil::onTriggerEnter(Collider& other) {
    // The pick outlives the controller by its exit slide; nothing to report then.
    if (Level_3* level = Level_3::instance.get()) level->Triggered(other.transform());
}

}  // namespace rs
