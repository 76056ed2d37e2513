// Collects the ground and the static obstacles of a scene, in world space, and builds the navigation
// mesh that the crowd walks. Errors come back as text; nothing throws.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshSettings.h"

namespace hv {

// An oriented box: centre, rotation and full size along its own axes.
struct NavBox {
    Vec3 center;
    Quat rotation;
    Vec3 size = Vec3::one();
};

struct NavMeshBuildResult {
    std::shared_ptr<const NavMesh> mesh;  // null when the build failed
    std::string error;                    // why it failed; empty on success
    explicit operator bool() const { return mesh != nullptr; }
};

class NavMeshBuilder {
public:
    explicit NavMeshBuilder(NavMeshSettings settings = {}) : settings_(settings) {}

    // Walkable ground as a triangle list; either winding is accepted, slopes steeper than the
    // settings allow are not walkable.
    void addGroundTriangles(std::span<const Vec3> vertices, std::span<const int> indices);
    // Ground made of a box (its top is walked on, its sides are walls).
    void addGroundBox(const NavBox& box);
    // A static obstacle: nothing walks inside it or under it unless the headroom allows.
    void addObstacle(const NavBox& box);

    void clear();
    NavMeshSettings& settings() { return settings_; }
    const NavMeshSettings& settings() const { return settings_; }

    NavMeshBuildResult build() const;

private:
    NavMeshBuildResult buildOrThrow() const;

    NavMeshSettings settings_;
    std::vector<float> vertices_;  // x, y, z per vertex
    std::vector<int> triangles_;   // three vertex indices per triangle
    std::vector<NavBox> obstacles_;
    std::string inputError_;  // first bad input seen, reported by build()
};

}  // namespace hv
