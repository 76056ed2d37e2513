// The renderer's primitive meshes, built once at start: unit-sized low-poly shapes with flat
// normals, each in a full-detail and a far (fewer-faces) version. Every model is drawn as
// instances of these.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace hv::client {

enum class Prim : uint8_t {
    Cube,
    Cylinder,
    CylinderLow,
    Sphere,
    SphereLow,
    Cone,
    ConeLow,
    Pyramid,
    Disc,
    Card,
    CardHex,
    Count
};
inline constexpr size_t kPrimCount = static_cast<size_t>(Prim::Count);

struct MeshVertex {
    float position[3];
    float normal[3];
};

struct MeshRange {
    int32_t first = 0;
    int32_t count = 0;  // vertices; three per triangle
};

// Every primitive in one vertex list: a cube from -0.5 to 0.5 on each axis, cylinders, spheres and
// cones of diameter 1 and height 1 centred on the origin, a four-sided pyramid, a six-sided disc
// of diameter 1 facing up at height 0.5 (the top of a cylinder alone, for flat marks), and two flat
// cards facing +z through the origin, a square of side 1 and a six-sided one of diameter 1 (the
// parts of a far figure, drawn as a picture turned to the camera).
struct MeshLibrary {
    std::vector<MeshVertex> vertices;
    std::array<MeshRange, kPrimCount> ranges{};

    static MeshLibrary build();
    int32_t triangles(Prim p) const { return ranges[static_cast<size_t>(p)].count / 3; }
};

}  // namespace hv::client
