// A built navigation mesh: the walkable surface of a scene, made by NavMeshBuilder, read by NavCrowd
// and asked for the nearest walkable point to a position.
#pragma once

#include <memory>
#include <optional>

#include "platform/core/Math.h"
#include "platform/nav/NavMeshSettings.h"

class dtNavMesh;
class dtNavMeshQuery;

namespace hv {

class NavMesh {
public:
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // The nearest point of the walkable surface to `point` inside the box `point` +- `halfExtents`;
    // empty when no walkable surface crosses that box.
    std::optional<Vec3> nearestPoint(Vec3 point, Vec3 halfExtents) const;

    const NavMeshSettings& settings() const { return settings_; }
    int polygonCount() const { return polygonCount_; }
    Vec3 boundsMin() const { return boundsMin_; }
    Vec3 boundsMax() const { return boundsMax_; }
    // Seconds the build took, for the log and the benchmarks.
    double buildSeconds() const { return buildSeconds_; }

    // For the crowd; the mesh stays unchanged after the build.
    dtNavMesh* detourMesh() const { return mesh_; }
    const dtNavMeshQuery& detourQuery() const { return *query_; }

private:
    friend class NavMeshBuilder;
    NavMesh() = default;

    NavMeshSettings settings_;
    dtNavMesh* mesh_ = nullptr;
    dtNavMeshQuery* query_ = nullptr;
    int polygonCount_ = 0;
    Vec3 boundsMin_, boundsMax_;
    double buildSeconds_ = 0;
};

}  // namespace hv
