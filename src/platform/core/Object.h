// Root of every engine object a world tracks by id: scene objects and their components.
#pragma once

#include <cassert>

#include "platform/core/Ref.h"

namespace hv {

class TypeInfo;

class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    ObjectId id() const { return id_; }
    World& world() const {
        assert(world_ && "object is not attached to a world");
        return *world_;
    }
    bool hasWorld() const { return world_ != nullptr; }
    // Reflected class of this object; null for classes that were never registered.
    const TypeInfo* typeInfo() const { return type_; }

private:
    friend class World;
    World* world_ = nullptr;
    ObjectId id_;
    const TypeInfo* type_ = nullptr;
};

template <class T>
Ref<T>::Ref(T* target) {
    if (target && static_cast<const Object*>(target)->hasWorld()) {
        world_ = &static_cast<const Object*>(target)->world();
        id_ = static_cast<const Object*>(target)->id();
    }
}

}  // namespace hv
