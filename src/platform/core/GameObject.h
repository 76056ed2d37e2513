// A scene object: name, tag, layer, active flag, a transform in a parent/child hierarchy, and the
// components attached to it. Templates are scene objects kept aside (never active) to be copied.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace hv {

template <class T>
class ClassBuilder;

class GameObject final : public Object {
public:
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int32_t layer() const { return layer_; }
    void setLayer(int32_t l);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Shows or hides the object and everything below it, enabling and disabling their behaviours.
    void setActive(bool on);

    bool isTemplate() const { return isTemplate_; }
    // Marked to survive scene loads (on its root).
    bool keptAcrossScenes() const { return dontDestroyOnLoad_; }
    // True once Destroy was asked for it (it goes at the end of the frame or after its delay).
    bool isDestroying() const { return destroying_; }

    // Transform. Local values are relative to the parent; world values combine the parents'.
    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p);
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q);
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    Vec3 position() const;
    void setPosition(Vec3 p);
    Quat rotation() const;
    void setRotation(Quat q);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    Vec3 lossyScale() const;
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    void translate(Vec3 worldDelta) { setPosition(position() + worldDelta); }
    void lookAt(Vec3 worldTarget);

    GameObject* parent() const { return parent_; }
    // Re-parents, keeping the world pose unless told otherwise. Null makes it a root.
    void setParent(GameObject* newParent, bool worldPositionStays = true);
    const std::vector<GameObject*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // A descendant by a path of names separated by '/', e.g. "Canvas/readyUI"; null when none.
    GameObject* findChild(std::string_view path) const;
    GameObject* root();
    bool isDescendantOf(const GameObject* other) const;

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Calls `f` with each component of class T, in order, without gathering them first; `f` must not
    // add or remove components of this object.
    template <class T, class F>
    void forEachComponent(F&& f) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) f(*t);
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent_)
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    // First component of the reflected class (or a class derived from it).
    Component* getComponent(const TypeInfo* type) const;
    // Its behaviours that override a trigger handler, in component order, and the union of their
    // trigger handlers (BehaviourHandler bits): whom the physics tells of this object's contacts.
    const std::vector<Behaviour*>& contactReceivers() const { return contactReceivers_; }
    uint8_t contactHandlers() const { return contactHandlers_; }

    // Attaches a new component. On an active object its behaviour is created and enabled at once.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* addComponent(std::unique_ptr<Component> c) { return attach(std::move(c)); }

    static void reflect(ClassBuilder<GameObject>& c);

private:
    friend class World;
    Component* attach(std::unique_ptr<Component> c);
    // Tells the world that where or whether this object is has changed (physics re-reads poses).
    void touched();
    void refreshActive(bool parentActive);
    template <class T>
    void collectInChildren(std::vector<T*>* out, T** first, bool includeInactive) const;
    int32_t childCountValue() const { return static_cast<int32_t>(children_.size()); }
    float rotationY() const { return eulerAngles().y; }
    void setRotationY(float y) { setEulerAngles({eulerAngles().x, y, eulerAngles().z}); }

    std::string name_;
    std::string tag_ = "Untagged";
    int32_t layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isTemplate_ = false;
    bool dontDestroyOnLoad_ = false;
    bool destroying_ = false;
    bool inScene_ = false;
    bool dead_ = false;      // destroyed; the memory goes when the world compacts its lists
    bool parked_ = false;    // destroyed and kept for the next copy of its template
    ObjectId copiedFrom_;    // on the root of a copy of a template: that template
    uint32_t parkSlot_ = 0;  // while parked: where the world keeps it
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::one();
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Behaviour*> contactReceivers_;
    uint8_t contactHandlers_ = 0;
};

template <class T>
void GameObject::collectInChildren(std::vector<T*>* out, T** first, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_ && !isTemplate_) return;
    for (auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get())) {
            if (first) {
                *first = t;
                return;
            }
            out->push_back(t);
        }
    }
    for (GameObject* ch : children_) {
        ch->collectInChildren(out, first, includeInactive);
        if (first && *first) return;
    }
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    collectInChildren<T>(nullptr, &found, includeInactive);
    return found;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    collectInChildren<T>(&out, nullptr, includeInactive);
}

template <class T>
T* Component::getComponent() const {
    return gameObject().getComponent<T>();
}
template <class T>
T* Component::getComponentInChildren(bool includeInactive) const {
    return gameObject().getComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::getComponentInParent() const {
    return gameObject().getComponentInParent<T>();
}

}  // namespace hv
