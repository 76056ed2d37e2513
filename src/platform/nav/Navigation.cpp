/*
 * Turns the marked objects of a scene into a mesh, puts a crowd on it and, in afterUpdate(),
 * copies the crowd's poses back to the agents' objects. build() replaces mesh and crowd, then runs
 * attach() over the listed agents; an attach() that comes before there is a crowd just lists the
 * agent. The list outlives the crowd, while the ids a crowd gave out are cleared in
 * sceneUnloading().
 */
#include "platform/nav/Navigation.h"

#include <algorithm>

#include "platform/nav/NavMeshBuilder.h"
#include "platform/physics/Collider.h"
#include "platform/reflect/Registry.h"

namespace hv {

void NavStatic::reflect(ClassBuilder<NavStatic>& c) {
    c.field("ground", &NavStatic::ground);
}

Vec3 Navigation::nearestPoint(Vec3 p) const {
    if (!mesh_) return p;
    // A miss also gives back `p`, so the caller cannot tell it from a point already on the mesh.
    auto q = mesh_->nearestPoint(p, {4, 8, 4});
    return q ? *q : p;
}

bool Navigation::build() {
    // Dropped before anything can fail, so that a failed build leaves no mesh of the previous
    // scene behind.
    crowd_.reset();
    mesh_.reset();
    warnedNoMesh_ = false;
    NavMeshBuilder builder;
    int grounds = 0, obstacles = 0, agents = 0;
    std::string problems;
    world_.forEachSceneObject([&](GameObject& o) {
        if (o.getComponent<NavMeshAgent>()) ++agents;
        NavStatic* s = o.getComponent<NavStatic>();
        if (!s) return;
        BoxCollider* box = o.getComponent<BoxCollider>();
        if (!box) {
            problems += " '" + o.name() + "' is marked static but has no BoxCollider;";
            return;
        }
        // The builder wants world sizes: a box of size (2, 1, 2) under scale (3, 1, 1) becomes (6,
        // 1, 2).
        Vec3 scale = o.lossyScale();
        NavBox b{o.transformPoint(box->center()),
                 o.rotation(),
                 {box->size().x * scale.x, box->size().y * scale.y, box->size().z * scale.z}};
        if (s->ground) {
            builder.addGroundBox(b);
            ++grounds;
        } else {
            builder.addObstacle(b);
            ++obstacles;
        }
    });
    if (!problems.empty()) world_.log().error("Scene '" + world_.sceneName() + "':" + problems);
    if (grounds == 0) {
        if (obstacles > 0 || agents > 0)
            world_.log().error("Scene '" + world_.sceneName() +
                               "' marks no ground for the navigation mesh; its agents cannot walk.");
        // A scene without obstacles and agents needs no mesh, so having none counts as success.
        return obstacles == 0 && agents == 0;
    }
    NavMeshBuildResult r = builder.build();
    if (!r) {
        world_.log().error("Scene '" + world_.sceneName() +
                           "': the navigation mesh could not be built: " + r.error);
        return false;
    }
    mesh_ = r.mesh;
    // Must exist before the loop, as attach() stops early without a crowd. The agents are already
    // listed, so attach() does not grow the vector being walked.
    crowd_ = std::make_unique<NavCrowd>(mesh_);
    // Agents enabled while the scene was being built join now.
    for (auto& ref : agents_)
        if (NavMeshAgent* a = ref.get(); a && a->isActiveAndEnabled()) attach(*a);
    return true;
}

void Navigation::sceneUnloading() {
    for (auto& ref : agents_)
        if (NavMeshAgent* a = ref.get()) a->agent_ = {};
    crowd_.reset();
    mesh_.reset();
}

void Navigation::attach(NavMeshAgent& a) {
    if (std::none_of(agents_.begin(), agents_.end(),
                     [&](const Ref<NavMeshAgent>& r) { return r.get() == &a; }))
        agents_.emplace_back(&a);
    if (!crowd_) return;
    const Vec3 at = a.gameObject().position();
    // An id this crowd does not know means a new member; a known one was kept through detach() and
    // is enabled again at the object's present position.
    if (a.agent_.isNull() || !crowd_->contains(a.agent_)) {
        NavAgentParams p = a.params();
        p.yaw = a.gameObject().eulerAngles().y;
        NavAddResult r = crowd_->add(at, p);
        // A null id means the agent was not added; an error beside a valid id is only a warning.
        if (r.id.isNull()) {
            world_.log().error("The navigation crowd is full; '" + a.gameObject().name() +
                               "' cannot walk: " + r.error);
            return;
        }
        a.agent_ = r.id;
        if (!r.error.empty()) world_.log().warning("'" + a.gameObject().name() + "': " + r.error);
    } else {
        NavResult r = crowd_->setEnabled(a.agent_, true, at);
        if (!r) world_.log().warning("'" + a.gameObject().name() + "': " + r.error);
    }
    crowd_->setStopped(a.agent_, a.isStopped_);
}

void Navigation::detach(NavMeshAgent& a) {
    if (crowd_ && !a.agent_.isNull()) crowd_->setEnabled(a.agent_, false);
}

void Navigation::afterUpdate() {
    if (!crowd_) return;
    const float dt = world_.time().deltaTime;
    if (dt > 0) crowd_->update(dt);
    // One pass over the agents: forget the destroyed ones and pose the others where the crowd shows
    // them.
    size_t kept = 0;
    for (size_t i = 0; i < agents_.size(); ++i) {
        NavMeshAgent* a = agents_[i].get();
        if (!a) continue;
        // Closes gaps in place and in order: with the second of three agents gone, the third moves
        // from index 2 to 1 and the list is cut to 2.
        if (kept != i) agents_[kept] = std::move(agents_[i]);
        ++kept;
        Vec3 p;
        float yaw;
        // With no time passed the poses are left alone, but the pass still drops destroyed agents.
        if (!(dt > 0) || a->agent_.isNull() || !a->isActiveAndEnabled() || !crowd_->pose(a->agent_, p, yaw))
            continue;
        GameObject& o = a->gameObject();
        if (o.position() != p) o.setPosition(p);
        // Most units hold still between steps: turn the object only when the crowd's facing moved or
        // something else turned it since.
        const Quat current = o.rotation();
        if (yaw != a->appliedYaw_ || current != a->appliedRotation_) {
            // The tilt is read back only when something else turned the object.
            if (current != a->appliedRotation_) {
                const Vec3 e = current.eulerAngles();
                // The second component holds the angle about z, not y; the yaw comes from the
                // crowd.
                a->appliedTilt_ = {e.x, e.z};
            }
            // Upright, as units nearly always are, the turn about the vertical is the whole rotation.
            if (a->appliedTilt_.x == 0 && a->appliedTilt_.y == 0)
                o.setRotation(Quat::angleAxis(yaw, Vec3::up()));
            else
                o.setEulerAngles({a->appliedTilt_.x, yaw, a->appliedTilt_.y});
            a->appliedYaw_ = yaw;
            // Read back rather than computed, so that a change made by storing it is not mistaken
            // for an outside turn next time.
            a->appliedRotation_ = o.rotation();
        }
    }
    agents_.resize(kept);
}

}  // namespace hv
