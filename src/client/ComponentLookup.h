// Finds a component as GameObject::getComponent<T> does, but tells a component of a class the
// registry knows by its class record (a walk of pointers) and only one of a class it does not by a
// cast. Casts compare class names; over the thousands of objects of a battle they were most of the
// renderer's walk through the world.
#pragma once

#include "platform/core/GameObject.h"
#include "platform/reflect/TypeInfo.h"

namespace hv::client {

// `type` is the registry's record of T (null: every component is told by a cast).
template <class T>
const T* findComponent(const GameObject& o, const TypeInfo* type) {
    for (const auto& c : o.components()) {
        if (const TypeInfo* t = c->typeInfo(); t && type) {
            if (t->isA(type)) return static_cast<const T*>(c.get());
        } else if (auto* hit = dynamic_cast<const T*>(c.get())) {
            return hit;
        }
    }
    return nullptr;
}

}  // namespace hv::client
