/*
 * Finds the click method of each other component by reflection and calls it. Ids are gathered
 * first and resolved just before each call, so a component that an earlier handler destroyed is
 * passed over.
 */
#include "platform/ui/PointerClick.h"

#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {

void notifyPointerClick(GameObject& clicked, const Component* except) {
    // Handlers may add components; those added during the click do not hear of it.
    std::vector<ObjectId> ids;
    for (auto& c : clicked.components())
        if (c.get() != except && c->typeInfo()) ids.push_back(c->id());
    World& world = clicked.world();
    const Value none[] = {Value()};
    for (ObjectId id : ids) {
        Object* c = world.resolve(id);
        if (!c) continue;
        const TypeInfo* type = c->typeInfo();
        // The form with one argument is preferred; the one without is looked up only when that
        // fails.
        const MethodInfo* m = type->findMethod("OnPointerClick", none);
        std::span<const Value> args = none;
        if (!m) {
            m = type->findMethod("OnPointerClick", {});
            args = {};
        }
        // Methods that return a routine are not called.
        if (!m || m->returnsRoutine) continue;
        m->invoke(static_cast<void*>(c), args);
    }
}

}  // namespace hv
