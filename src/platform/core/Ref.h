// Typed, generation-checked reference to an engine object. It reads as empty once its target is
// destroyed, so it can be kept across frames where a raw pointer would dangle.
#pragma once

#include "platform/core/Value.h"

namespace hv {

class World;
class Object;

// Resolves an id in a world; defined in World.cpp so that this header stays light.
Object* resolveObject(const World* world, ObjectId id);

template <class T>
class Ref {
public:
    using element_type = T;

    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target);  // defined in Object.h
    Ref(World* world, ObjectId id) : world_(world), id_(id) {}

    T* get() const {
        Object* o = resolveObject(world_, id_);
        if (!o) return nullptr;
        // Ids are generation-checked, so the same object resolved again is the same target: the
        // type check is made once per object, not on every read.
        if (o != seen_) {
            seen_ = o;
            seenAs_ = dynamic_cast<T*>(o);
        }
        return seenAs_;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    ObjectId id() const { return id_; }
    World* world() const { return world_; }
    void reset() { *this = Ref(); }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return (!*this && !o) || (id_ == o.id() && world_ == o.world());
    }
    bool operator==(std::nullptr_t) const { return !*this; }

private:
    World* world_ = nullptr;
    ObjectId id_;
    mutable Object* seen_ = nullptr;
    mutable T* seenAs_ = nullptr;
};

}  // namespace hv
