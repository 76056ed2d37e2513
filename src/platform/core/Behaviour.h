// A component with a lifecycle: the world calls it when it is created, enabled, started, stepped,
// disabled and destroyed, and it can schedule delayed calls and timed routines of its own.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Value.h"
#include "platform/time/Routine.h"

namespace hv {

class Collider;
template <class T>
class ClassBuilder;

// The steps and trigger handlers a behaviour class overrides, as bits. The world and the physics
// call only the behaviours that override a step or handler: a battle holds thousands of behaviours,
// most with nothing to do at a fixed step, and thousands of touching pairs at every step.
enum BehaviourHandler : uint8_t {
    kOnTriggerEnter = 1,
    kOnTriggerStay = 2,
    kOnTriggerExit = 4,
    kOnTriggerAny = kOnTriggerEnter | kOnTriggerStay | kOnTriggerExit,
    kFixedUpdate = 8,
    kUpdate = 16,
    kLateUpdate = 32,
    kAllHandlers = 63,
};

class Behaviour : public Component {
public:
    Behaviour* asBehaviour() override { return this; }

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy: it gets per-frame steps.
    bool isActiveAndEnabled() const;

    // Lifecycle, in the order the world calls them (see World.h for the frame order).
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationQuit() {}
    // Trigger contacts are delivered whether or not the behaviour is enabled.
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}

    // Delayed and repeating calls of a reflected method by name, on scaled game time. They go on
    // while the behaviour is disabled and end when cancelled or when the object is destroyed.
    void invoke(std::string_view method, float delay);
    void invokeRepeating(std::string_view method, float delay, float period);
    void cancelInvoke();
    void cancelInvoke(std::string_view method);
    bool isInvoking(std::string_view method) const;
    bool isInvoking() const;

    // Timed routines. They stop when stopped, or when the object is deactivated or destroyed; not
    // when only the behaviour is disabled. Starting fails (empty handle) on an inactive object.
    RoutineHandle startCoroutine(Routine routine);
    // Starts the reflected method `name` (which returns Routine) with at most one argument.
    RoutineHandle startCoroutine(std::string_view name, const Value& arg = Value());
    void stopCoroutine(RoutineHandle handle);
    void stopCoroutine(std::string_view name);
    void stopAllCoroutines();

    // The steps and trigger handlers this behaviour's class overrides (BehaviourHandler bits; every
    // one for classes the registry does not know, whose overrides cannot be seen).
    uint8_t handlers() const { return handlers_; }

    bool hasAwoken() const { return awoken_; }
    bool hasStarted() const { return started_; }

    static void reflect(ClassBuilder<Behaviour>& c);

private:
    friend class World;
    friend class Scheduler;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enableNotified_ = false;  // onEnable ran and onDisable is owed
    bool destroying_ = false;
    bool pendingStart_ = false;
    size_t listIndex_ = 0;       // place in the world's behaviour list
    size_t pendingIndex_ = 0;    // place in the world's list of behaviours waiting to start
    uint32_t routineCount_ = 0;  // live routines owned, so deactivation skips the search when none
    uint8_t handlers_ = kAllHandlers;
};

// Which steps and trigger handlers T (a behaviour class) overrides: one that no class from Behaviour
// down to T declares is still Behaviour's own, which does nothing. One that cannot be read (not
// public) counts as overridden.
template <class T>
constexpr uint8_t handlersOf() {
    using Contact = void (Behaviour::*)(Collider&);
    using Step = void (Behaviour::*)();
    uint8_t handlers = 0;
    if constexpr (!requires {
                      { &T::onTriggerEnter } -> std::same_as<Contact>;
                  })
        handlers |= kOnTriggerEnter;
    if constexpr (!requires {
                      { &T::onTriggerStay } -> std::same_as<Contact>;
                  })
        handlers |= kOnTriggerStay;
    if constexpr (!requires {
                      { &T::onTriggerExit } -> std::same_as<Contact>;
                  })
        handlers |= kOnTriggerExit;
    if constexpr (!requires {
                      { &T::fixedUpdate } -> std::same_as<Step>;
                  })
        handlers |= kFixedUpdate;
    if constexpr (!requires {
                      { &T::update } -> std::same_as<Step>;
                  })
        handlers |= kUpdate;
    if constexpr (!requires {
                      { &T::lateUpdate } -> std::same_as<Step>;
                  })
        handlers |= kLateUpdate;
    return handlers;
}

}  // namespace hv
