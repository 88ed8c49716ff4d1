#pragma once
#include "platform/math/Color.h"
#include "platform/math/Mat4.h"
#include "platform/math/Ray.h"
#include "platform/math/Vec2.h"
#include "platform/scene/Component.h"

namespace rs {

// Perspective camera looking along its object's +z.
class Camera final : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees, on a screen of the designed aspect
    // Width over height the shots were composed for. On a narrower screen the
    // vertical field widens so the designed horizontal extent stays in view; on a
    // wider one the vertical field stays and more is seen at the sides.
    float designAspect = 9.0f / 16.0f;
    float nearClip = 0.1f;
    float farClip = 200;
    Color background{0.12f, 0.11f, 0.13f, 1};  // the clear colour when there is no gradient
    // A vertical gradient behind the scene, top of the screen to bottom, in
    // place of the flat background.
    bool gradient = false;
    Color backgroundTop{0.12f, 0.11f, 0.13f, 1};
    Color backgroundBottom{0.12f, 0.11f, 0.13f, 1};
    // Darkens the screen's corners over the scene (not the overlay): 0 off .. 1 strong.
    float vignette = 0;

    // Screen pixels (origin bottom-left) to a world ray, for the world's screen size.
    Ray screenPointToRay(Vec2 screenPixels) const;
    Vec3 worldToScreenPoint(Vec3 world) const;  // x, y pixels; z depth
    Mat4 viewMatrix() const;
    Mat4 projectionMatrix() const;
    float aspect() const;
    // tan of half the vertical field actually shown on the world's screen.
    float halfHeightSlope() const;
};

// The one directional light and the sky/ground ambient.
class Light final : public Component {
public:
    Color color{1, 0.97f, 0.92f, 1};
    float intensity = 1;
    Color skyAmbient{0.45f, 0.47f, 0.52f, 1};
    Color groundAmbient{0.2f, 0.17f, 0.15f, 1};
    // Shines along its object's +z.
};

}  // namespace rs
