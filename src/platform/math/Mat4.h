#pragma once
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"

namespace rs {

// Column-major 4x4 matrix (m[col*4 + row]), as GL expects it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static Mat4 identity() { return {}; }
    static Mat4 translation(Vec3 t);
    static Mat4 trs(Vec3 t, const Quat& r, Vec3 s);
    // Left-handed view: camera looks along its +z.
    static Mat4 perspective(float fovYDegrees, float aspect, float zNear, float zFar);

    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& o) const;
    Vec3 transformPoint(Vec3 p) const;
    Vec3 transformDirection(Vec3 d) const;
    Mat4 inverse() const;
};

}  // namespace rs
