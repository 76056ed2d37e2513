// Exact geometric tests on world-space shapes: closest points, contact between two shapes, sphere
// touch and ray entry. Touching counts as contact everywhere.
#pragma once

#include "platform/physics/WorldShape.h"

namespace hv {

// The point of `shape` nearest to `p`; `p` itself when it lies inside.
Vec3 closestPointOn(const WorldShape& shape, Vec3 p);

bool touchesSphere(const WorldShape& shape, Vec3 center, float radius);

bool shapesOverlap(const WorldShape& a, const WorldShape& b);

struct ShapeRayHit {
    float distance = 0;
    Vec3 normal;
};

// Entry of the ray origin + unitDir * t, 0 <= t <= maxDistance, into the shape. A ray that starts
// inside a shape or on its surface does not hit it.
bool raycastShape(const WorldShape& shape, Vec3 origin, Vec3 unitDir, float maxDistance, ShapeRayHit& hit);

// Squared distance between segments [p1, q1] and [p2, q2].
float segmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2);

}  // namespace hv
