#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace rs {
namespace {

struct Pose {
    Vec3 position;
    Vec3 euler;
    float fov;
    Screen screen;
};

// A camera on its own object, looking at a screen of the given size.
Camera& addCamera(World& w, Screen screen) {
    w.screen() = screen;
    return w.createObject("Camera").addComponent<Camera>();
}

// Where a world point lands in normalized device coordinates (after the divide by w).
Vec3 toDeviceCoordinates(const Mat4& viewProjection, Vec3 p) {
    const float* m = viewProjection.m;
    const float cx = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float cy = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    const float cz = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
    const float cw = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    return {cx / cw, cy / cw, cz / cw};
}

class CameraRays : public ::testing::TestWithParam<Pose> {};

// A world point seen on screen, turned back into a ray, lies on that ray.
TEST_P(CameraRays, ScreenPointToRayRoundTripsWorldPoints) {
    const Pose& pose = GetParam();
    World w;
    Camera& cam = addCamera(w, pose.screen);
    GameObject& obj = cam.gameObject();
    cam.fieldOfView = pose.fov;
    obj.transform().setPosition(pose.position);
    obj.transform().setEulerAngles(pose.euler);
    const Vec3 offsets[] = {{0, 0, 5}, {1.5f, -0.7f, 4}, {-2, 2.5f, 9}, {0.3f, 0.1f, 1}, {-4, -3, 30}};
    for (const Vec3& local : offsets) {
        const Vec3 world = obj.transform().transformPoint(local);
        const Vec3 screen = cam.worldToScreenPoint(world);
        EXPECT_NEAR(screen.z, local.z, 1e-3f);
        const Ray ray = cam.screenPointToRay({screen.x, screen.y});
        EXPECT_NEAR(ray.direction.length(), 1.0f, 1e-5f);
        const float along = dot(world - ray.origin, ray.direction);
        EXPECT_GT(along, 0);
        EXPECT_LT(distance(ray.pointAt(along), world), 1e-3f * local.z)
            << "point (" << local.x << ", " << local.y << ", " << local.z << ")";
    }
    // The screen's centre looks straight ahead; the top edge is half the shown field up.
    const Ray centre = cam.screenPointToRay({pose.screen.width * 0.5f, pose.screen.height * 0.5f});
    EXPECT_LT(distance(centre.direction, obj.transform().forward()), 1e-5f);
    const Ray top = cam.screenPointToRay({pose.screen.width * 0.5f, static_cast<float>(pose.screen.height)});
    EXPECT_NEAR(std::acos(dot(top.direction, obj.transform().forward())), std::atan(cam.halfHeightSlope()), 1e-4f);
    EXPECT_GT(dot(top.direction, obj.transform().up()), 0);
}

INSTANTIATE_TEST_SUITE_P(Poses, CameraRays,
                         ::testing::Values(Pose{{0, 0, 0}, {0, 0, 0}, 60, {540, 960}},
                                           Pose{{1, 3, -6}, {25, -10, 0}, 50, {540, 960}},
                                           Pose{{-2, 1, 4}, {-15, 200, 5}, 75, {1920, 1080}},
                                           Pose{{0, 10, 0}, {90, 0, 0}, 40, {100, 300}}));

struct Framing {
    Screen screen;
    float halfWidthDeg;   // horizontal half field shown
    float halfHeightDeg;  // vertical half field shown
};

class CameraFraming : public ::testing::TestWithParam<Framing> {};

// Portrait screens narrower than 9:16 show the designed width and more height;
// wider screens keep the designed height and show more at the sides.
TEST_P(CameraFraming, NarrowScreensKeepTheDesignedWidth) {
    const Framing& f = GetParam();
    World w;
    Camera& cam = addCamera(w, f.screen);
    cam.fieldOfView = 60;
    const float wpx = static_cast<float>(f.screen.width), hpx = static_cast<float>(f.screen.height);
    const Ray right = cam.screenPointToRay({wpx, hpx * 0.5f});
    const Ray top = cam.screenPointToRay({wpx * 0.5f, hpx});
    EXPECT_NEAR(std::acos(right.direction.z) * kRad2Deg, f.halfWidthDeg, 0.05f);
    EXPECT_NEAR(std::acos(top.direction.z) * kRad2Deg, f.halfHeightDeg, 0.05f);
    // The picture drawn agrees with the rays.
    const Vec3 edge = right.pointAt(5);
    EXPECT_NEAR(toDeviceCoordinates(cam.projectionMatrix() * cam.viewMatrix(), edge).x, 1.0f, 1e-3f);
}

// 60 degrees high at 9:16 is atan(tan 30 * 9/16) = 18.0 degrees half wide.
INSTANTIATE_TEST_SUITE_P(Screens, CameraFraming,
                         ::testing::Values(Framing{{540, 960}, 17.992f, 30},       // the designed 9:16
                                           Framing{{1080, 1920}, 17.992f, 30},     // same shape, any size
                                           Framing{{390, 844}, 17.992f, 35.10f},   // 9:19.5
                                           Framing{{360, 800}, 17.992f, 35.82f},   // 9:20
                                           Framing{{900, 2100}, 17.992f, 37.15f},  // 9:21
                                           Framing{{960, 540}, 45.75f, 30}));      // landscape window

// The projection keeps x right and y up on screen and maps near..far to depth -1..1.
TEST(Camera, ProjectionMatchesWorldToScreenPoint) {
    World w;
    Camera& cam = addCamera(w, {540, 960});
    GameObject& obj = cam.gameObject();
    obj.transform().setPosition({0.5f, 2, -3});
    obj.transform().setEulerAngles({20, 10, 0});
    const Mat4 vp = cam.projectionMatrix() * cam.viewMatrix();
    const Vec3 p{1, 1.5f, 4};
    const Vec3 ndc = toDeviceCoordinates(vp, p);
    const Vec3 s = cam.worldToScreenPoint(p);
    EXPECT_NEAR((ndc.x + 1) * 0.5f * 540, s.x, 1e-2f);
    EXPECT_NEAR((ndc.y + 1) * 0.5f * 960, s.y, 1e-2f);
    for (float d : {cam.nearClip, cam.farClip}) {
        const Vec3 q = obj.transform().transformPoint({0, 0, d});
        EXPECT_NEAR(toDeviceCoordinates(vp, q).z, d == cam.nearClip ? -1.0f : 1.0f, 1e-3f);
    }
}

}  // namespace
}  // namespace rs
