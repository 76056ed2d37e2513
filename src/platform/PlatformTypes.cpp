/*
 * Tells the registry which engine components exist and what each derives from, and equips a world
 * with its per-world systems. Components with a folder of their own are delegated to that folder's
 * register function, so a new UI or camera class is added there and not here.
 */
#include "platform/PlatformTypes.h"

#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/camera/CameraTypes.h"
#include "platform/input/InputTypes.h"
#include "platform/nav/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Registry.h"
#include "platform/render/RenderTypes.h"
#include "platform/resources/TemplatePreload.h"
#include "platform/services/NetworkView.h"
#include "platform/ui/UiTypes.h"

namespace hv {

void registerPlatformTypes(Registry& r) {
    r.add<Collider, Component>("Collider");
    r.add<SphereCollider, Collider>("SphereCollider");
    r.add<CapsuleCollider, Collider>("CapsuleCollider");
    r.add<BoxCollider, Collider>("BoxCollider");
    r.add<Rigidbody, Component>("Rigidbody");
    r.add<NavMeshAgent, Behaviour>("NavMeshAgent");
    r.add<NavStatic, Component>("NavStatic");
    r.add<NetworkView, Behaviour>("NetworkView");
    r.add<TemplatePreload, Behaviour>("TemplatePreload");
    registerUiTypes(r);
    registerAnimTypes(r);
    registerAudioTypes(r);
    registerCameraTypes(r);
    registerInputTypes(r);
    registerRenderTypes(r);
}

void attachPlatformSystems(World& world) {
    // Each world gets its own pair, built for that world and handed over by unique_ptr, so the
    // caller keeps nothing.
    world.addSystem(std::make_unique<Physics>(world));
    world.addSystem(std::make_unique<Navigation>(world));
}

}  // namespace hv
