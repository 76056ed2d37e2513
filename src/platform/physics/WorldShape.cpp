/*
 * Places a local volume description in the world and computes the axis-aligned box around the
 * result. makeWorldShape sets the fields that the shape's kind uses, and boundsOf relies on the
 * unit axes and non-negative extents it produces.
 */
#include "platform/physics/WorldShape.h"

#include <cmath>

namespace hv {

namespace {

float component(Vec3 v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

Vec3 unitAxis(int i) {
    return i == 0 ? Vec3::right() : (i == 1 ? Vec3::up() : Vec3::forward());
}

}  // namespace

WorldShape makeWorldShape(const VolumeDesc& desc, const Pose& pose) {
    Quat rot = pose.rotation.normalized();
    Vec3 s{std::fabs(pose.scale.x), std::fabs(pose.scale.y), std::fabs(pose.scale.z)};
    WorldShape w;
    w.kind = desc.kind;
    w.center = pose.position + rot * scale(desc.center, pose.scale);
    switch (desc.kind) {
        case VolumeKind::Sphere:
            w.radius = std::fabs(desc.radius) * std::max({s.x, s.y, s.z});
            break;
        case VolumeKind::Capsule: {
            // An axis outside 0..2 is clamped, so the two modulo steps below pick the other two
            // axes.
            int a = std::clamp(desc.axis, 0, 2);
            float across = std::max(component(s, (a + 1) % 3), component(s, (a + 2) % 3));
            w.radius = std::fabs(desc.radius) * across;
            float height = std::fabs(desc.height) * component(s, a);
            // The caps are part of the height: height 2 and radius 0.5 leave a half segment of
            // 0.5. If the radius exceeds half the height, the capsule becomes a sphere of that
            // radius.
            w.halfSegment = std::max(0.0f, height * 0.5f - w.radius);
            w.axis = (rot * unitAxis(a)).normalized();
            break;
        }
        case VolumeKind::Box:
            w.half =
                scale(Vec3{std::fabs(desc.size.x), std::fabs(desc.size.y), std::fabs(desc.size.z)}, s) * 0.5f;
            for (int i = 0; i < 3; ++i)
                w.axes[i] = (rot * unitAxis(i)).normalized();
            break;
    }
    return w;
}

Aabb boundsOf(const WorldShape& w) {
    switch (w.kind) {
        case VolumeKind::Sphere:
            return Aabb::around(w.center, {w.radius, w.radius, w.radius});
        case VolumeKind::Capsule: {
            Vec3 e{std::fabs(w.axis.x) * w.halfSegment + w.radius,
                   std::fabs(w.axis.y) * w.halfSegment + w.radius,
                   std::fabs(w.axis.z) * w.halfSegment + w.radius};
            return Aabb::around(w.center, e);
        }
        case VolumeKind::Box: {
            Vec3 e;
            // Sums the absolute projection of each half extent. A unit box turned 45 degrees about
            // one axis reaches about 0.354 + 0.354 = 0.707 along the other two.
            for (int i = 0; i < 3; ++i) {
                float h = component(w.half, i);
                e += Vec3{std::fabs(w.axes[i].x), std::fabs(w.axes[i].y), std::fabs(w.axes[i].z)} * h;
            }
            return Aabb::around(w.center, e);
        }
    }
    return Aabb::around(w.center, {});
}

}  // namespace hv
