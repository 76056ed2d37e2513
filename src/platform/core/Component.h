// A component: a piece of data or behaviour attached to one scene object, living and dying with it.
#pragma once

#include <vector>

#include "platform/core/Object.h"

namespace hv {

class GameObject;
class Behaviour;

class Component : public Object {
public:
    GameObject& gameObject() const {
        assert(owner_);
        return *owner_;
    }

    // Shorthands for the owner's components.
    template <class T>
    T* getComponent() const;
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const;

    // Behaviours answer whether they are enabled; plain components are always on.
    virtual Behaviour* asBehaviour() { return nullptr; }

protected:
    // Called once when attached to its object, before any lifecycle step (engine components set up
    // their internal state here).
    virtual void onAttached() {}
    // Called when the object is about to be destroyed or leaves the world, after the behaviours of
    // the object have been told.
    virtual void onDetached() {}

    GameObject* owner_ = nullptr;

private:
    friend class World;
    friend class GameObject;
    bool destroyRequested_ = false;
};

}  // namespace hv
