// The wreck of a castle or barricade: a copy of its wreck effect where it stood, made when it falls.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"
#include "platform/reflect/Registry.h"

namespace game {

class AfterDestroyCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> destroyEffect;

    void DestroyObj();

    static void reflect(hv::ClassBuilder<AfterDestroyCtrl>& c);
};

}  // namespace game
