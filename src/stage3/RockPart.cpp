#include "stage3/RockPart.h"

#include "platform/math/Random.h"
#include "platform/physics/RigidBody.h"
#include "platform/scene/GameObject.h"

namespace rs {

void RockPart::Disappear() {
    if (done) return;
    done = true;
    // From here on physics carries the piece, not the turning holder.
    RigidBody& body = gameObject().addComponent<RigidBody>();
    body.addForce({random().range(-15.0f, 15.0f), random().range(70.0f, 100.0f), -25.0f});
    // No longer rock: neither the pick nor the neighbour count sees it now.
    gameObject().setTag("Untagged");
    destroy(gameObject(), 3.0f);
}

}  // namespace rs
