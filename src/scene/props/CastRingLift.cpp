#include "scene/props/CastRingLift.h"

#include <cmath>

#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"

namespace rs {

void CastRingLift::onUpdate() {
    Transform& holder = transform();
    const Transform* ring = holder.parent();
    if (!ring) return;
    // How far the sequence has carried the ring, read off its position.
    const Vec3 path = liftEnd - liftStart;
    const float lengthSq = dot(path, path);
    const float done = lengthSq > 0 ? clamp01(dot(ring->position() - liftStart, path) / lengthSq) : 1.0f;
    if (done >= 0.9999f) {
        holder.setLocalPosition({0, 0, 0});
        holder.setLocalRotation(Quat::identity());
        setEnabled(false);
        return;
    }
    // Where the form would be with the holder at rest.
    const Quat ringRotation = ring->rotation();
    const Vec3 restPosition = ring->position() + ringRotation * formOffset;
    const Quat restRotation = ringRotation * formRotation;
    const Vec3 wanted = lerp(castPosition, restPosition, done) + Vec3{0, arcHeight * std::sin(kPi * done), 0};
    const Quat wantedRotation = slerp(castRotation, restRotation, done);
    // Holder pose that puts the form there: form = ring * holder * formLocal.
    const Quat holderRotation = ringRotation.inverse() * wantedRotation * formRotation.inverse();
    holder.setLocalRotation(holderRotation);
    holder.setLocalPosition(ringRotation.inverse() * (wanted - ring->position()) - holderRotation * formOffset);
}

}  // namespace rs
