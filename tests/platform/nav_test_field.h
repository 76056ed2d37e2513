// Flat test fields for the navigation tests: a square of ground centred on the origin, with optional
// box obstacles standing on it.
#pragma once

#include <vector>

#include "platform/nav/NavMeshBuilder.h"

namespace hv::test {

inline void addFlatGround(NavMeshBuilder& builder, float halfSize, float y = 0.0f) {
    std::vector<Vec3> v = {{-halfSize, y, -halfSize},
                           {halfSize, y, -halfSize},
                           {halfSize, y, halfSize},
                           {-halfSize, y, halfSize}};
    std::vector<int> i = {0, 2, 1, 0, 3, 2};
    builder.addGroundTriangles(v, i);
}

inline std::shared_ptr<const NavMesh> flatField(float halfSize, const std::vector<NavBox>& obstacles = {},
                                                NavMeshSettings settings = {}) {
    NavMeshBuilder builder(settings);
    addFlatGround(builder, halfSize);
    for (const NavBox& b : obstacles)
        builder.addObstacle(b);
    NavMeshBuildResult r = builder.build();
    return r.mesh;
}

}  // namespace hv::test
