/*
 * Exact tests between spheres, capsules and oriented boxes: overlap, closest point and ray entry.
 * Spheres and capsules are handled as a core segment with a radius, a sphere's core having no
 * length, so their overlap tests compare a squared distance with a squared reach. Against a box,
 * points and segments are first moved into its own space, where it is centred and axis-aligned;
 * two boxes use separating axes. Shapes that just touch count as overlapping, while a ray that
 * starts inside a shape or on its surface does not hit it. No state is kept between calls.
 */
#include "platform/physics/ShapeQueries.h"

#include <cmath>
#include <limits>

namespace hv {

namespace {

float at(Vec3 v, int i) {
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

bool isRounded(const WorldShape& s) {
    return s.kind != VolumeKind::Box;
}

Vec3 closestOnSegment(Vec3 a, Vec3 b, Vec3 p) {
    Vec3 d = b - a;
    float len2 = d.sqrLength();
    // A segment of no length would otherwise divide by zero below.
    if (len2 <= 0) return a;
    return a + d * std::clamp(dot(p - a, d) / len2, 0.0f, 1.0f);
}

Vec3 clampToBox(Vec3 local, Vec3 half) {
    return {std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y),
            std::clamp(local.z, -half.z, half.z)};
}

float pointBoxDistanceSquared(Vec3 local, Vec3 half) {
    // Gives 0 for a point inside, since clamping leaves it where it is.
    return (local - clampToBox(local, half)).sqrLength();
}

// Slab clip of the segment [a, b] (box space) against the box.
bool segmentCrossesBox(Vec3 a, Vec3 b, Vec3 half) {
    Vec3 d = b - a;
    // t runs from 0 at a to 1 at b, and each axis narrows [t0, t1] to the part between its two
    // faces. From x = -3 to x = 1 against a half size of 1, ta is 0.5 and tb is 1, so the segment
    // enters halfway.
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        float o = at(a, i), v = at(d, i), h = at(half, i);
        // Parallel to this pair of faces: the segment is between them along its whole length or
        // misses the box, and dividing by v would be meaningless.
        if (std::fabs(v) < 1e-12f) {
            if (o < -h || o > h) return false;
            continue;
        }
        float ta = (-h - o) / v, tb = (h - o) / v;
        // A segment running in the negative direction meets the +h face first.
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// When a segment misses a box, the nearest features are an end point against the box or the
// segment against one of the twelve edges, so those candidates give the exact distance.
float segmentBoxDistanceSquared(Vec3 a, Vec3 b, Vec3 h) {
    if (segmentCrossesBox(a, b, h)) return 0;
    float best = std::min(pointBoxDistanceSquared(a, h), pointBoxDistanceSquared(b, h));
    for (int axis = 0; axis < 3; ++axis) {
        // u and v are the two other axes. Their four sign pairs pick the four edges parallel to
        // `axis`, twelve over the whole loop.
        int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int su = -1; su <= 1; su += 2) {
            for (int sv = -1; sv <= 1; sv += 2) {
                float e0[3], e1[3];
                e0[axis] = -at(h, axis);
                e1[axis] = at(h, axis);
                e0[u] = e1[u] = su * at(h, u);
                e0[v] = e1[v] = sv * at(h, v);
                best = std::min(best,
                                segmentDistanceSquared(a, b, {e0[0], e0[1], e0[2]}, {e1[0], e1[1], e1[2]}));
            }
        }
    }
    return best;
}

// Separating-axis test on the 15 candidate axes of two oriented boxes.
bool boxesOverlap(const WorldShape& a, const WorldShape& b) {
    // Nearly parallel edges have a cross product near zero, where the test compares little but
    // rounding noise. Widening the reaches a little stops such an axis from reporting a gap that
    // is not there.
    constexpr float kEps = 1e-6f;
    float r[3][3], absR[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Axis j of b in the frame of a, which lets the tests below work without world
            // vectors.
            r[i][j] = dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(r[i][j]) + kEps;
        }
    }
    Vec3 d = b.center - a.center;
    float t[3] = {dot(d, a.axes[0]), dot(d, a.axes[1]), dot(d, a.axes[2])};
    float ha[3] = {a.half.x, a.half.y, a.half.z}, hb[3] = {b.half.x, b.half.y, b.half.z};
    for (int i = 0; i < 3; ++i) {
        // First the face normals of a. ra and rb are how far each box reaches from its centre
        // along the axis; centres further apart than their sum prove a gap, and one gap is enough
        // to reject.
        float ra = ha[i], rb = hb[0] * absR[i][0] + hb[1] * absR[i][1] + hb[2] * absR[i][2];
        if (std::fabs(t[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ha[0] * absR[0][j] + ha[1] * absR[1][j] + ha[2] * absR[2][j], rb = hb[j];
        // Then the face normals of b, with the offset between the centres turned into b's frame.
        if (std::fabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // Last the cross products of an edge of each box. An edge is perpendicular to its own
            // cross product, so half sizes i and j add nothing and only the other two of each box
            // appear.
            float ra = ha[i1] * absR[i2][j] + ha[i2] * absR[i1][j];
            float rb = hb[j1] * absR[i][j2] + hb[j2] * absR[i][j1];
            float dist = std::fabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]);
            if (dist > ra + rb) return false;
        }
    }
    return true;
}

bool roundedBoxOverlap(const WorldShape& round, const WorldShape& box) {
    float r2 = round.radius * round.radius;
    Vec3 a = box.toBoxSpace(round.segmentStart());
    // A sphere's core is a single point, so the search over the edges can be skipped.
    if (round.halfSegment <= 0) return pointBoxDistanceSquared(a, box.half) <= r2;
    Vec3 b = box.toBoxSpace(round.segmentEnd());
    return segmentBoxDistanceSquared(a, b, box.half) <= r2;
}

// Ray against a sphere whose surface does not contain the origin; false when the origin is inside.
bool raySphere(Vec3 origin, Vec3 dir, Vec3 center, float radius, float& t) {
    // Solves t * t + 2 * b * t + c = 0, which needs a dir of unit length. From 5 units away,
    // straight at a sphere of radius 2: b = -5, c = 21, disc = 4 and t = 3.
    Vec3 m = origin - center;
    float b = dot(m, dir);
    float c = m.sqrLength() - radius * radius;
    // c <= 0 puts the origin inside or on the surface; b > 0 means the ray heads away from the
    // centre.
    if (c <= 0 || b > 0) return false;
    float disc = b * b - c;
    if (disc < 0) return false;
    t = -b - std::sqrt(disc);
    return true;
}

bool rayCapsule(const WorldShape& s, Vec3 origin, Vec3 dir, float& t, Vec3& normal) {
    Vec3 p0 = s.segmentStart(), p1 = s.segmentEnd();
    Vec3 nearest = closestOnSegment(p0, p1, origin);
    // Checked against the whole capsule, because an origin in its middle can lie outside both cap
    // spheres, which would then report an entry from within.
    if ((origin - nearest).sqrLength() <= s.radius * s.radius) return false;
    float best = std::numeric_limits<float>::infinity();
    Vec3 bestNormal;
    // Side of the cylinder.
    Vec3 m = origin - s.center;
    // Without the parts along the axis this is a ray against a circle in the plane across it.
    // dPerp is usually shorter than 1, so its squared length a stays in the quadratic.
    Vec3 dPerp = dir - s.axis * dot(dir, s.axis);
    Vec3 mPerp = m - s.axis * dot(m, s.axis);
    float a = dPerp.sqrLength();
    // A ray along the axis can enter only through a cap.
    if (a > 1e-12f) {
        float b = dot(mPerp, dPerp);
        float c = mPerp.sqrLength() - s.radius * s.radius;
        float disc = b * b - a * c;
        if (disc >= 0) {
            float tc = (-b - std::sqrt(disc)) / a;
            float along = dot(m + dir * tc, s.axis);
            // The quadratic describes an endless cylinder; an entry beyond the ends of the core is
            // left to the caps.
            if (tc >= 0 && std::fabs(along) <= s.halfSegment) {
                best = tc;
                bestNormal = (mPerp + dPerp * tc).normalized();
            }
        }
    }
    // The caps: any cap-sphere entry lies inside the closed capsule, so the nearest candidate is the
    // true entry.
    for (Vec3 c : {p0, p1}) {
        float tc;
        if (raySphere(origin, dir, c, s.radius, tc) && tc < best) {
            best = tc;
            bestNormal = (origin + dir * tc - c).normalized();
        }
    }
    if (!std::isfinite(best)) return false;
    t = best;
    normal = bestNormal;
    return true;
}

bool rayBox(const WorldShape& s, Vec3 origin, Vec3 dir, float& t, Vec3& normal) {
    Vec3 lo = s.toBoxSpace(origin);
    // A direction is only rotated into box space, not shifted by the centre as the origin is.
    Vec3 ld{dot(dir, s.axes[0]), dot(dir, s.axes[1]), dot(dir, s.axes[2])};
    float tMin = -std::numeric_limits<float>::infinity(), tMax = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
        float o = at(lo, i), d = at(ld, i), h = at(s.half, i);
        if (std::fabs(d) < 1e-12f) {
            if (o < -h || o > h) return false;
            continue;
        }
        float ta = (-h - o) / d, tb = (h - o) / d;
        if (ta > tb) std::swap(ta, tb);
        // The ray is inside the box only after passing the entry face of every axis, so the latest
        // entry gives both the distance and the face whose normal is reported.
        if (ta > tMin) {
            tMin = ta;
            enterAxis = i;
        }
        tMax = std::min(tMax, tb);
        if (tMin > tMax) return false;
    }
    // tMin <= 0 means the origin is inside the closed box.
    if (enterAxis < 0 || tMin <= 0) return false;
    t = tMin;
    // Picks the face turned against the ray: moving towards +axis it enters through the negative
    // side.
    normal = s.axes[enterAxis] * (at(ld, enterAxis) > 0 ? -1.0f : 1.0f);
    return true;
}

}  // namespace

float segmentDistanceSquared(Vec3 p1, Vec3 q1, Vec3 p2, Vec3 q2) {
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = d1.sqrLength(), e = d2.sqrLength(), f = dot(d2, r);
    constexpr float kEps = 1e-12f;
    float s = 0, t = 0;
    if (a <= kEps && e <= kEps) {
        s = t = 0;
    } else if (a <= kEps) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = dot(d1, r);
        if (e <= kEps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = dot(d1, d2);
            float denom = a * e - b * b;
            // Near-parallel segments: any s works; 0 keeps the result stable.
            s = denom > 1e-7f * a * e ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                // With t fixed at 0 this is the nearest point of the first segment to p2; the
                // branch below does the same for q2.
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    return ((p1 + d1 * s) - (p2 + d2 * t)).sqrLength();
}

Vec3 closestPointOn(const WorldShape& s, Vec3 p) {
    if (s.kind == VolumeKind::Box) return s.fromBoxSpace(clampToBox(s.toBoxSpace(p), s.half));
    Vec3 core =
        s.kind == VolumeKind::Capsule ? closestOnSegment(s.segmentStart(), s.segmentEnd(), p) : s.center;
    Vec3 d = p - core;
    float len2 = d.sqrLength();
    // A point inside is its own answer. This also catches a point exactly on the core, where the
    // division below would be by zero.
    if (len2 <= s.radius * s.radius) return p;
    return core + d * (s.radius / std::sqrt(len2));
}

bool touchesSphere(const WorldShape& s, Vec3 center, float radius) {
    // Needed because squaring would hide the sign: -1 would act like 1 against a box.
    if (radius < 0) return false;
    if (s.kind == VolumeKind::Box)
        return pointBoxDistanceSquared(s.toBoxSpace(center), s.half) <= radius * radius;
    Vec3 core =
        s.kind == VolumeKind::Capsule ? closestOnSegment(s.segmentStart(), s.segmentEnd(), center) : s.center;
    float reach = s.radius + radius;
    return (center - core).sqrLength() <= reach * reach;
}

namespace {
// segmentDistanceSquared with a first segment of no length (a sphere's core), by the very same
// operations, so that contacts come out to the bit as the general form finds them.
float pointCoreDistanceSquared(Vec3 p, const WorldShape& s) {
    const Vec3 start = s.segmentStart(), d = s.segmentEnd() - start;
    const float e = d.sqrLength();
    const float t = e > 1e-12f ? std::clamp(dot(d, p - start) / e, 0.0f, 1.0f) : 0.0f;
    return (p - (start + d * t)).sqrLength();
}
}  // namespace

bool shapesOverlap(const WorldShape& a, const WorldShape& b) {
    if (isRounded(a) && isRounded(b)) {
        float reach = a.radius + b.radius;
        // Most contacts have a sphere on one side.
        if (a.kind == VolumeKind::Sphere)
            return pointCoreDistanceSquared(a.segmentStart(), b) <= reach * reach;
        if (b.kind == VolumeKind::Sphere)
            return pointCoreDistanceSquared(b.segmentStart(), a) <= reach * reach;
        return segmentDistanceSquared(a.segmentStart(), a.segmentEnd(), b.segmentStart(), b.segmentEnd()) <=
               reach * reach;
    }
    // roundedBoxOverlap wants the round shape first, hence the swapped arguments in the second
    // call.
    if (isRounded(a)) return roundedBoxOverlap(a, b);
    if (isRounded(b)) return roundedBoxOverlap(b, a);
    return boxesOverlap(a, b);
}

bool raycastShape(const WorldShape& s, Vec3 origin, Vec3 unitDir, float maxDistance, ShapeRayHit& hit) {
    float t = 0;
    Vec3 normal;
    bool found = false;
    switch (s.kind) {
        case VolumeKind::Sphere:
            found = raySphere(origin, unitDir, s.center, s.radius, t);
            if (found) normal = (origin + unitDir * t - s.center).normalized();
            break;
        case VolumeKind::Capsule:
            found = rayCapsule(s, origin, unitDir, t, normal);
            break;
        case VolumeKind::Box:
            found = rayBox(s, origin, unitDir, t, normal);
            break;
    }
    // t is a true distance only because unitDir has length 1. On a miss, `hit` is left as it was.
    if (!found || t > maxDistance) return false;
    hit.distance = t;
    hit.normal = normal;
    return true;
}

}  // namespace hv
