// A moving attack effect: it flies along its forward axis for its life time and, while `AbleHit` is
// set, casts a ray ahead every frame and hurts what the ray touches on "Player", at most once per
// `HitDelay` however many things the ray passes.
#pragma once

#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/physics/Physics.h"
#include "platform/reflect/Registry.h"

namespace game {

class ObjectMoveUsedForEnemy : public hv::Behaviour {
public:
    float damage = 20;
    std::vector<hv::ColliderHit> hits;
    float time = 2;
    float m_time = 0;
    float m_time2 = 0;
    float MoveSpeed = 10;
    bool AbleHit = false;
    float HitDelay = 0.5f;
    hv::Ref<hv::GameObject> m_hitObject;
    hv::Ref<hv::GameObject> m_makedObject;
    float MaxLength = 1;
    float DestroyTime2 = 1;
    float m_scalefactor = 1;

    void HitObj(const hv::ColliderHit& hit);

    void start() override;
    void lateUpdate() override;

    static void reflect(hv::ClassBuilder<ObjectMoveUsedForEnemy>& c);
};

}  // namespace game
