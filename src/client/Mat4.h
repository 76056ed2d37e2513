// Column-major 4 x 4 matrices for the renderer (the layout OpenGL reads).
#pragma once

#include <array>
#include <cmath>

#include "platform/core/Math.h"

namespace hv::client {

// Starts as the identity, so the builders below set only the elements that differ from it. Vectors
// are columns on the right: in a * b, b is applied first, which is why trs scales, then rotates,
// then translates.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    // Columns lie one after another, so at(0, 3), the x translation, is m[12].
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }

    Mat4 operator*(const Mat4& o) const {
        Mat4 r;
        for (int c = 0; c < 4; ++c)
            for (int rr = 0; rr < 4; ++rr) {
                float s = 0;
                for (int k = 0; k < 4; ++k)
                    s += at(rr, k) * o.at(k, c);
                r.at(rr, c) = s;
            }
        return r;
    }
    // Leaves out the bottom row and does not divide by w, so it suits translation, rotation and
    // scale; for a projection use transform4 and divide.
    Vec3 transformPoint(Vec3 p) const {
        return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
                at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
                at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
    }
    // x, y, z, w of the product with (p, 1).
    std::array<float, 4> transform4(Vec3 p) const {
        std::array<float, 4> r{};
        for (int rr = 0; rr < 4; ++rr)
            r[rr] = at(rr, 0) * p.x + at(rr, 1) * p.y + at(rr, 2) * p.z + at(rr, 3);
        return r;
    }

    static Mat4 translation(Vec3 t) {
        Mat4 r;
        r.at(0, 3) = t.x;
        r.at(1, 3) = t.y;
        r.at(2, 3) = t.z;
        return r;
    }
    static Mat4 scaling(Vec3 s) {
        Mat4 r;
        r.at(0, 0) = s.x;
        r.at(1, 1) = s.y;
        r.at(2, 2) = s.z;
        return r;
    }
    // Expects a unit quaternion; another length would distort the result. A quarter turn about z
    // has z = w = 0.7071, giving at(0, 0) = 0 and at(1, 0) = 1, so +x turns to +y.
    static Mat4 rotation(const Quat& q) {
        Mat4 r;
        const float x = q.x, y = q.y, z = q.z, w = q.w;
        r.at(0, 0) = 1 - 2 * (y * y + z * z);
        r.at(0, 1) = 2 * (x * y - z * w);
        r.at(0, 2) = 2 * (x * z + y * w);
        r.at(1, 0) = 2 * (x * y + z * w);
        r.at(1, 1) = 1 - 2 * (x * x + z * z);
        r.at(1, 2) = 2 * (y * z - x * w);
        r.at(2, 0) = 2 * (x * z - y * w);
        r.at(2, 1) = 2 * (y * z + x * w);
        r.at(2, 2) = 1 - 2 * (x * x + y * y);
        return r;
    }
    // Translation * rotation * scale.
    static Mat4 trs(Vec3 t, const Quat& q, Vec3 s) { return translation(t) * rotation(q) * scaling(s); }

    // A right-handed view looking from `eye` at `target` (the camera looks down its -z).
    static Mat4 lookAt(Vec3 eye, Vec3 target, Vec3 up) {
        Vec3 f = (target - eye).normalized();
        // With eye and target practically at the same point there is no direction to normalise, so
        // +z is used.
        if (f.sqrLength() < 1e-8f) f = {0, 0, 1};
        Vec3 s = cross(f, up).normalized();
        // Looking along up makes the cross product vanish, so z stands in for up. Looking straight
        // down with up = (0, 1, 0) gives s = (-1, 0, 0) and u = (0, 0, 1).
        if (s.sqrLength() < 1e-8f) s = cross(f, Vec3{0, 0, 1}).normalized();
        Vec3 u = cross(s, f);
        Mat4 r;
        r.at(0, 0) = s.x;
        r.at(0, 1) = s.y;
        r.at(0, 2) = s.z;
        r.at(1, 0) = u.x;
        r.at(1, 1) = u.y;
        r.at(1, 2) = u.z;
        r.at(2, 0) = -f.x;
        r.at(2, 1) = -f.y;
        r.at(2, 2) = -f.z;
        // The last column is the rotated eye negated, which puts the eye at the origin of the
        // view.
        r.at(0, 3) = -dot(s, eye);
        r.at(1, 3) = -dot(u, eye);
        r.at(2, 3) = dot(f, eye);
        return r;
    }
    static Mat4 perspective(float fovYDegrees, float aspect, float nearZ, float farZ) {
        const float f = 1.0f / std::tan(fovYDegrees * kDeg2Rad * 0.5f);
        Mat4 r;
        // Clears the identity's diagonal: at(3, 3) must be 0 so that w is exactly -z. With near 1
        // and far 3, z = -1 ends at depth -1 and z = -3 at depth 1 after the divide.
        r.m.fill(0);
        r.at(0, 0) = f / aspect;
        r.at(1, 1) = f;
        r.at(2, 2) = (farZ + nearZ) / (nearZ - farZ);
        r.at(2, 3) = 2 * farZ * nearZ / (nearZ - farZ);
        r.at(3, 2) = -1;
        return r;
    }
    // Maps left and bottom to -1, right and top to 1: with left 0 and right 800, x = 200 gives
    // -0.5. Depth is only negated, so z must lie within -1 to 1 to be drawn. Opposite edges must
    // differ, or the scale divides by zero.
    static Mat4 ortho(float left, float right, float bottom, float top) {
        Mat4 r;
        r.at(0, 0) = 2 / (right - left);
        r.at(1, 1) = 2 / (top - bottom);
        r.at(2, 2) = -1;
        r.at(0, 3) = -(right + left) / (right - left);
        r.at(1, 3) = -(top + bottom) / (top - bottom);
        return r;
    }
};

}  // namespace hv::client
