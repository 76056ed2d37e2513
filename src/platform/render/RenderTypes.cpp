/*
 * Adds the model component to the registry, with Behaviour as base.
 */
#include "platform/render/RenderTypes.h"

#include "platform/reflect/Registry.h"
#include "platform/render/Model.h"

namespace hv {

void registerRenderTypes(Registry& r) {
    r.add<Model, Behaviour>("Model");
}

}  // namespace hv
