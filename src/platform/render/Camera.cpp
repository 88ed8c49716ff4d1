/*
 * Turns the world's screen size, the field of view and the object's transform into matrices and
 * into conversions between pixels and world space. Both conversions and the projection rest on the
 * same half-height slope, so picking matches what is drawn on narrow screens too.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {

float Camera::aspect() const {
    const Screen& s = world().screen();
    return s.height > 0 ? static_cast<float>(s.width) / static_cast<float>(s.height) : 1.0f;
}

float Camera::halfHeightSlope() const {
    const float designed = std::tan(fieldOfView * kDeg2Rad * 0.5f);
    const float a = aspect();
    // The slope times the aspect stays constant: at 0.45 against 0.5625 it grows 1.25 times,
    // keeping the designed width.
    return a < designAspect ? designed * (designAspect / a) : designed;
}

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    return Mat4::trs(t.position(), t.rotation(), Vec3::one()).inverse();
}

Mat4 Camera::projectionMatrix() const {
    if (aspect() >= designAspect) return Mat4::perspective(fieldOfView, aspect(), nearClip, farClip);
    const float widenedFov = 2.0f * std::atan(halfHeightSlope()) * kRad2Deg;
    return Mat4::perspective(widenedFov, aspect(), nearClip, farClip);
}

Ray Camera::screenPointToRay(Vec2 p) const {
    const Screen& s = world().screen();
    const float nx = (p.x / static_cast<float>(s.width)) * 2.0f - 1.0f;
    const float ny = (p.y / static_cast<float>(s.height)) * 2.0f - 1.0f;
    const float th = halfHeightSlope();
    const Vec3 local{nx * th * aspect(), ny * th, 1.0f};
    const Transform& t = transform();
    const Vec3 dir = (t.rotation() * local).normalized();
    // The start lies nearClip along the ray itself, so off-centre it is slightly short of the near
    // plane.
    return {t.position() + dir * nearClip, dir};
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const {
    const Screen& s = world().screen();
    const Transform& t = transform();
    const Vec3 local = t.rotation().inverse() * (w - t.position());
    const float th = halfHeightSlope();
    // Level with the camera there is no projection. Check z first: behind the camera it is
    // negative and x, y come out mirrored.
    if (std::fabs(local.z) < 1e-6f) return {0, 0, local.z};
    const float nx = local.x / (local.z * th * aspect());
    const float ny = local.y / (local.z * th);
    return {(nx + 1) * 0.5f * static_cast<float>(s.width), (ny + 1) * 0.5f * static_cast<float>(s.height), local.z};
}

}  // namespace rs
