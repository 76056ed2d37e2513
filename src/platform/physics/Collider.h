// Collision volumes as components: a sphere, capsule or box on a scene object, placed in its
// world's physics at the object's pose. A disabled collider, or one on an inactive object, touches
// nothing and is not found by queries.
#pragma once

#include <optional>

#include "platform/core/Component.h"
#include "platform/physics/PhysicsHandles.h"
#include "platform/physics/Pose.h"
#include "platform/physics/VolumeDesc.h"

namespace hv {

template <class T>
class ClassBuilder;
class Physics;
class Rigidbody;

class Collider : public Component {
public:
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isTrigger() const { return isTrigger_; }
    void setIsTrigger(bool on) { markDirty(isTrigger_, on); }
    Vec3 center() const { return center_; }
    void setCenter(Vec3 c) { markDirty(center_, c); }

    // Nearest point of the volume to `point` (the point itself when inside).
    Vec3 closestPoint(Vec3 point) const;
    // The rigid body this volume moves with (on its object or a parent), if any.
    Rigidbody* attachedRigidbody() const;

    // What the physics world holds for it.
    VolumeDesc describe() const;
    VolumeId volume() const { return volume_; }

    static void reflect(ClassBuilder<Collider>& c);

protected:
    template <class V>
    void markDirty(V& field, const V& value) {
        if (!(field == value)) {
            field = value;
            dirty_ = true;
            changed();
        }
    }
    // Tells the world the scene changed, so the physics re-reads it before its next query.
    void changed();
    virtual void describeShape(VolumeDesc& d) const = 0;
    void onAttached() override;
    void onDetached() override;

private:
    friend class Physics;
    bool enabled_ = true;
    bool isTrigger_ = false;
    Vec3 center_;
    VolumeId volume_;
    ObjectId bodyOwner_;  // the object of attachedRigidbody() when the physics last placed the volume
    // What the physics last gave the volume, so that an unchanged collider costs no look-up in it.
    Pose placedPose_;
    BodyId placedBody_;
    int32_t placedLayer_ = 0;
    bool placedEnabled_ = false;
    uint32_t listIndex_ = 0;  // its place in the physics' list of colliders
    bool dirty_ = true;
    bool wasActive_ = false;
};

class SphereCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float r) { markDirty(radius_, r); }
    static void reflect(ClassBuilder<SphereCollider>& c);

protected:
    void describeShape(VolumeDesc& d) const override;

private:
    float radius_ = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    float radius() const { return radius_; }
    void setRadius(float r) { markDirty(radius_, r); }
    float height() const { return height_; }
    void setHeight(float h) { markDirty(height_, h); }
    int32_t direction() const { return direction_; }
    void setDirection(int32_t d) { markDirty(direction_, d < 0 || d > 2 ? 1 : d); }
    static void reflect(ClassBuilder<CapsuleCollider>& c);

protected:
    void describeShape(VolumeDesc& d) const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int32_t direction_ = 1;
};

class BoxCollider final : public Collider {
public:
    Vec3 size() const { return size_; }
    void setSize(Vec3 s) { markDirty(size_, s); }
    static void reflect(ClassBuilder<BoxCollider>& c);

protected:
    void describeShape(VolumeDesc& d) const override;

private:
    Vec3 size_ = Vec3::one();
};

}  // namespace hv
