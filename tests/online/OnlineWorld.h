// Devices of one process with the game's classes, and small helpers to build the ranking view and
// the chat popup in code.
#pragma once

#include <string>

#include "game/GameTypes.h"
#include "platform/core/GameObject.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "support/Devices.h"

namespace game::test {

struct OnlineDevices : hv::test::Devices {
    hv::World& device(const std::string& name) {
        return addDevice(gameRegistry(), name, HALVICOR_TEST_FIXTURES "/assets");
    }

    // An inactive object, so that the component's fields can be set before it wakes.
    template <class T>
    static T* dormant(hv::World& w, const std::string& name) {
        hv::GameObject* o = w.createObject(name);
        o->setActive(false);
        return o->addComponent<T>();
    }
    static hv::Ref<hv::Text> text(hv::World& w, const std::string& name, hv::GameObject* parent = nullptr) {
        return hv::Ref<hv::Text>(w.createObject(name, parent)->addComponent<hv::Text>());
    }
    static hv::Ref<hv::InputField> input(hv::World& w, const std::string& name) {
        return hv::Ref<hv::InputField>(w.createObject(name)->addComponent<hv::InputField>());
    }
    static hv::Ref<hv::GameObject> panel(hv::World& w, const std::string& name, bool active = false) {
        hv::GameObject* o = w.createObject(name);
        o->setActive(active);
        return hv::Ref<hv::GameObject>(o);
    }
};

}  // namespace game::test
