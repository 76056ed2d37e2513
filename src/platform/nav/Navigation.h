// The navigation of one world: when a scene loads, builds its mesh from the objects the scene marks
// static (ground and obstacles, each a NavStatic beside a BoxCollider), and then moves the scene's
// agents after the per-frame steps.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/nav/NavCrowd.h"
#include "platform/nav/NavMesh.h"
#include "platform/nav/NavMeshAgent.h"

namespace hv {

// Marks a scene object for the navigation mesh: walkable ground, or an obstacle nothing walks through.
// Its shape is the BoxCollider of the same object.
class NavStatic final : public Component {
public:
    bool ground = true;
    static void reflect(ClassBuilder<NavStatic>& c);
};

class Navigation final : public WorldSystem {
public:
    explicit Navigation(World& world) : world_(world) {}
    static Navigation* of(World& world) { return world.system<Navigation>(); }

    NavCrowd* crowd() { return crowd_.get(); }
    bool hasMesh() const { return crowd_ != nullptr; }
    // Nearest point of the mesh to `p` within a few metres; `p` itself without a mesh.
    Vec3 nearestPoint(Vec3 p) const;

    // Builds the mesh of the current scene (the scene load does this); false with a log line when the
    // scene marks obstacles or has agents but marks no ground, or the build fails.
    bool build();

    // WorldSystem
    void sceneLoaded() override { build(); }
    void sceneUnloading() override;
    void afterUpdate() override;

    // Used by NavMeshAgent.
    void attach(NavMeshAgent& a);
    void detach(NavMeshAgent& a);

private:
    World& world_;
    std::shared_ptr<const NavMesh> mesh_;
    std::unique_ptr<NavCrowd> crowd_;
    std::vector<Ref<NavMeshAgent>> agents_;
    bool warnedNoMesh_ = false;
};

}  // namespace hv
