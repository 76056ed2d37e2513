// A registry with the UI, animation, sound, camera and joystick classes and a receiver behaviour
// whose methods bindings can call, and a world fixture built on it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/anim/AnimTypes.h"
#include "platform/audio/AudioTypes.h"
#include "platform/camera/CameraTypes.h"
#include "platform/input/InputTypes.h"
#include "platform/ui/UiTypes.h"

namespace hv::test {

// Writes every call it receives as "Method(argument)".
class Receiver : public Behaviour {
public:
    // In order of arrival; nothing here empties it, so a test that wants only later calls must
    // clear it.
    std::vector<std::string> calls;

    void Hit() { calls.push_back("Hit()"); }
    void Flag(bool on) { calls.push_back(std::string("Flag(") + (on ? "true" : "false") + ")"); }
    void Amount(float f) { calls.push_back("Amount(" + formatFloat(f) + ")"); }
    void Index(int32_t i) { calls.push_back("Index(" + std::to_string(i) + ")"); }
    void Words(const std::string& s) { calls.push_back("Words(" + s + ")"); }
    // Overloads: the binding's argument picks one.
    void Mark() { calls.push_back("Mark()"); }
    // Writes "Mark(3)" for 3, under the same name as the version without an argument, so the
    // recorded text tells which of the two was called.
    void MarkInt(int32_t i) { calls.push_back("Mark(" + std::to_string(i) + ")"); }
    // Records only whether the id is null, so expectations need not know the id of a particular
    // object.
    void Target(ObjectId id) { calls.push_back(id.isNull() ? "Target(null)" : "Target(object)"); }

    static void reflect(ClassBuilder<Receiver>& c) {
        // "Mark" is registered twice on purpose, once per parameter list; the two entries form the
        // overload set that a binding chooses from.
        c.method("Hit", &Receiver::Hit)
            .method("Flag", &Receiver::Flag)
            .method("Amount", &Receiver::Amount)
            .method("Index", &Receiver::Index)
            .method("Words", &Receiver::Words)
            .method("Mark", &Receiver::Mark)
            .method("Mark", &Receiver::MarkInt)
            .method("Target", &Receiver::Target);
    }
};

// One shared registry, built on first use and kept for the rest of the run. The register functions
// and the add of Receiver must all come before finalize().
inline const Registry& uiRegistry() {
    static const Registry* r = [] {
        auto* reg = new Registry();
        registerUiTypes(*reg);
        registerAnimTypes(*reg);
        registerAudioTypes(*reg);
        registerCameraTypes(*reg);
        registerInputTypes(*reg);
        reg->add<Receiver, Behaviour>("Receiver");
        EXPECT_EQ(reg->finalize(), "");
        return reg;
    }();
    return *r;
}

// Unlike WorldFixture it adds no Journal, so tests on it look at the component itself, at a
// Receiver's calls or at the world's log.
struct UiFixture : ::testing::Test {
    World world{uiRegistry(), quietConfig()};

    // Puts one new component on a new object of its own and returns the component; the object is
    // reached through it.
    template <class T>
    T* make(const std::string& name, GameObject* parent = nullptr) {
        return world.createObject(name, parent)->addComponent<T>();
    }
    bool logged(const std::string& needle) { return world.log().contains(needle); }
};

}  // namespace hv::test
