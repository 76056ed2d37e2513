/*
 * Keeps a scene object's pose, place in the hierarchy and components, and reports changes to its
 * world. Only local values are stored: world poses are worked out on demand by recursing through
 * the parents, so moving a parent moves its descendants without touching them. World setters
 * convert back to local values first. Pose, layer, active and parent changes end in touched(), and
 * the last two also raise objectActiveChanged.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {

// Does nothing until the object has a world, so the setters also work on one not yet attached.
void GameObject::touched() {
    if (hasWorld()) world().touchScene({});
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    touched();
    if (hasWorld()) world().objectActiveChanged({}, *this);
}

void GameObject::setLayer(int32_t l) {
    layer_ = l;
    touched();
}

void GameObject::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    touched();
}

void GameObject::setLocalRotation(Quat q) {
    localRotation_ = q;
    touched();
}

void GameObject::setLocalScale(Vec3 s) {
    localScale_ = s;
    touched();
}

Vec3 GameObject::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void GameObject::setPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    touched();
}

Quat GameObject::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void GameObject::setRotation(Quat q) {
    // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
    // matters because inverse() only negates x, y and z, which is right for unit quaternions
    // alone.
    localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q;
    touched();
}

Vec3 GameObject::lossyScale() const {
    return parent_ ? scale(parent_->lossyScale(), localScale_) : localScale_;
}

// Scale, then rotation, then translation: unrotated at (5,0,0) with scale 2, local (1,0,0) becomes
// (7,0,0) in the parent's space. inverseTransformPoint undoes these steps in reverse, starting
// from the root.
Vec3 GameObject::transformPoint(Vec3 local) const {
    Vec3 p = localRotation_ * scale(localScale_, local) + localPosition_;
    return parent_ ? parent_->transformPoint(p) : p;
}

Vec3 GameObject::inverseTransformPoint(Vec3 worldPoint) const {
    Vec3 p = parent_ ? parent_->inverseTransformPoint(worldPoint) : worldPoint;
    Vec3 local = localRotation_.inverse() * (p - localPosition_);
    // An axis scaled to zero has no inverse; it yields 0 instead of infinity or NaN.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
    return {safeDiv(local.x, localScale_.x), safeDiv(local.y, localScale_.y),
            safeDiv(local.z, localScale_.z)};
}

void GameObject::lookAt(Vec3 worldTarget) {
    Vec3 d = worldTarget - position();
    if (d.sqrLength() > 1e-12f) setRotation(Quat::lookRotation(d));
}

void GameObject::setParent(GameObject* newParent, bool worldPositionStays) {
    // Refusing itself and its descendants keeps the hierarchy free of cycles, which would make
    // root() and the recursive pose methods run forever.
    if (newParent == parent_ || newParent == this || (newParent && newParent->isDescendantOf(this))) return;
    // Read before parent_ changes, as both depend on the old chain.
    const Vec3 pos = position();
    const Quat rot = rotation();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(this);
    // Local scale is not adjusted, so world size can change under a scaled parent.
    if (worldPositionStays) {
        setPosition(pos);
        setRotation(rot);
    }
    touched();
    if (hasWorld()) world().objectActiveChanged({}, *this);
}

// An empty path gives this object. The first living child matching each name is taken without
// backtracking, so a later sibling of the same name is never searched.
GameObject* GameObject::findChild(std::string_view path) const {
    const GameObject* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* c : cur->children_)
            if (!c->dead_ && c->name_ == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(cur);
}

GameObject* GameObject::root() {
    GameObject* r = this;
    while (r->parent_)
        r = r->parent_;
    return r;
}

bool GameObject::isDescendantOf(const GameObject* other) const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (p == other) return true;
    return false;
}

// Passes over components awaiting destruction, unlike the template getComponent.
Component* GameObject::getComponent(const TypeInfo* type) const {
    if (!type) return nullptr;
    for (auto& c : components_)
        if (c->typeInfo() && c->typeInfo()->isA(type) && !c->destroyRequested_) return c.get();
    return nullptr;
}

// Needs a non-null component and an object already in a world. The raw pointer stays valid when
// the vector grows, since only the owning pointers move.
Component* GameObject::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    components_.push_back(std::move(c));
    world().registerComponent({}, *this, *raw);
    world().componentAttached({}, *this, *raw);
    return raw;
}

void GameObject::reflect(ClassBuilder<GameObject>& c) {
    c.property("name", &GameObject::name, &GameObject::setName)
        .property("tag", &GameObject::tag, &GameObject::setTag)
        .property("layer", &GameObject::layer, &GameObject::setLayer)
        .property("activeSelf", &GameObject::activeSelf, &GameObject::setActive)
        .property("activeInHierarchy", &GameObject::activeInHierarchy)
        .property("position", &GameObject::position, &GameObject::setPosition)
        .property("localPosition", &GameObject::localPosition, &GameObject::setLocalPosition)
        .property("rotationY", &GameObject::rotationY, &GameObject::setRotationY)
        .property("eulerAngles", &GameObject::eulerAngles, &GameObject::setEulerAngles)
        .property("localScale", &GameObject::localScale, &GameObject::setLocalScale)
        .property("childCount", &GameObject::childCountValue)
        .method("SetActive", &GameObject::setActive);
}

}  // namespace hv
