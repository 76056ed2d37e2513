#include "client/MeshLibrary.h"

#include <cmath>

#include "platform/core/Math.h"

namespace hv::client {

namespace {

struct Builder {
    std::vector<MeshVertex>& out;

    void triangle(Vec3 a, Vec3 b, Vec3 c) {
        Vec3 n = cross(b - a, c - a).normalized();
        for (Vec3 p : {a, b, c})
            out.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
    }
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        triangle(a, b, c);
        triangle(a, c, d);
    }
    // A triangle lit as if it faced `n` rather than its own way.
    void litAs(Vec3 n, Vec3 a, Vec3 b, Vec3 c) {
        n = n.normalized();
        for (Vec3 p : {a, b, c})
            out.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}});
    }
};

// A flat card facing +z is lit as the upper front of a round body is: the light that the solid
// parts' tops and fronts catch, rather than the dimmer light of an upright wall.
constexpr Vec3 kCardLight{0, 1, 1};

void card(Builder& b) {
    const Vec3 p[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    b.litAs(kCardLight, p[0], p[1], p[2]);
    b.litAs(kCardLight, p[0], p[2], p[3]);
}

void hexCard(Builder& b) {
    auto corner = [](int i) {
        const float a = 2 * kPi * static_cast<float>(i) / 6;
        return Vec3{0.5f * std::cos(a), 0.5f * std::sin(a), 0};
    };
    for (int i = 1; i + 1 < 6; ++i)
        b.litAs(kCardLight, corner(0), corner(i), corner(i + 1));
}

void cube(Builder& b) {
    const float h = 0.5f;
    Vec3 p[8] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                 {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    b.quad(p[4], p[5], p[6], p[7]);  // +z
    b.quad(p[1], p[0], p[3], p[2]);  // -z
    b.quad(p[5], p[1], p[2], p[6]);  // +x
    b.quad(p[0], p[4], p[7], p[3]);  // -x
    b.quad(p[7], p[6], p[2], p[3]);  // +y
    b.quad(p[0], p[1], p[5], p[4]);  // -y
}

Vec3 ring(int i, int n, float radius, float y) {
    float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
    return {radius * std::cos(a), y, radius * std::sin(a)};
}

// A flat n-sided cap at height y, facing up or down: a fan from its first corner, n - 2 triangles
// (a fan from the centre draws the same pixels with two more).
void cap(Builder& b, int n, float y, bool up) {
    const Vec3 first = ring(0, n, 0.5f, y);
    for (int i = 1; i + 1 < n; ++i) {
        if (up)
            b.triangle(first, ring(i + 1, n, 0.5f, y), ring(i, n, 0.5f, y));
        else
            b.triangle(first, ring(i, n, 0.5f, y), ring(i + 1, n, 0.5f, y));
    }
}

void cylinder(Builder& b, int n) {
    for (int i = 0; i < n; ++i) {
        Vec3 a0 = ring(i, n, 0.5f, -0.5f), a1 = ring(i + 1, n, 0.5f, -0.5f);
        Vec3 b0 = ring(i, n, 0.5f, 0.5f), b1 = ring(i + 1, n, 0.5f, 0.5f);
        b.quad(a0, b0, b1, a1);
    }
    cap(b, n, 0.5f, true);
    cap(b, n, -0.5f, false);
}

void cone(Builder& b, int n) {
    for (int i = 0; i < n; ++i) {
        Vec3 a0 = ring(i, n, 0.5f, -0.5f), a1 = ring(i + 1, n, 0.5f, -0.5f);
        b.triangle(a0, {0, 0.5f, 0}, a1);
    }
    cap(b, n, -0.5f, false);
}

void sphere(Builder& b, int segments, int rings) {
    auto point = [&](int s, int r) {
        float theta = kPi * static_cast<float>(r) / static_cast<float>(rings);
        float phi = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        return Vec3{0.5f * std::sin(theta) * std::cos(phi), 0.5f * std::cos(theta),
                    0.5f * std::sin(theta) * std::sin(phi)};
    };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            Vec3 a = point(s, r), c = point(s + 1, r), d = point(s, r + 1), e = point(s + 1, r + 1);
            if (r > 0) b.triangle(a, c, e);
            if (r < rings - 1) b.triangle(a, e, d);
        }
}

}  // namespace

MeshLibrary MeshLibrary::build() {
    MeshLibrary lib;
    Builder b{lib.vertices};
    auto add = [&](Prim p, auto&& make) {
        MeshRange& r = lib.ranges[static_cast<size_t>(p)];
        r.first = static_cast<int32_t>(lib.vertices.size());
        make();
        r.count = static_cast<int32_t>(lib.vertices.size()) - r.first;
    };
    add(Prim::Cube, [&] { cube(b); });
    add(Prim::Cylinder, [&] { cylinder(b, 8); });
    add(Prim::CylinderLow, [&] { cylinder(b, 5); });
    add(Prim::Sphere, [&] { sphere(b, 6, 4); });
    add(Prim::SphereLow, [&] { sphere(b, 4, 3); });
    add(Prim::Cone, [&] { cone(b, 8); });
    add(Prim::ConeLow, [&] { cone(b, 5); });
    add(Prim::Pyramid, [&] { cone(b, 4); });
    add(Prim::Disc, [&] { cap(b, 6, 0.5f, true); });
    add(Prim::Card, [&] { card(b); });
    add(Prim::CardHex, [&] { hexCard(b); });
    return lib;
}

}  // namespace hv::client
