/*
 * Keeps the behaviour's own enabled flag and passes delayed calls and coroutines on to its world's
 * scheduler, which holds them with this behaviour as owner. The scheduler takes an empty name as
 * "everything this behaviour owns", so the overloads that take a name stop an empty one here.
 */
#include "platform/core/Behaviour.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace hv {

void Behaviour::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Without a world or an owner only the flag changes, and nobody is notified.
    if (hasWorld() && owner_) world().behaviourEnabledChanged({}, *this, on);
}

bool Behaviour::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}

void Behaviour::invoke(std::string_view method, float delay) {
    // The period of -1 marks a call that does not repeat.
    world().scheduler().invoke(*this, method, delay, -1);
}

void Behaviour::invokeRepeating(std::string_view method, float delay, float period) {
    world().scheduler().invoke(*this, method, delay, period);
}

void Behaviour::cancelInvoke() {
    world().scheduler().cancelInvoke(*this, {});
}
void Behaviour::cancelInvoke(std::string_view method) {
    if (!method.empty()) world().scheduler().cancelInvoke(*this, method);
}
bool Behaviour::isInvoking(std::string_view method) const {
    return !method.empty() && world().scheduler().isInvoking(*this, method);
}
bool Behaviour::isInvoking() const {
    return world().scheduler().isInvoking(*this, {});
}

RoutineHandle Behaviour::startCoroutine(Routine routine) {
    if (destroying_) return {};
    return world().scheduler().start(*this, std::move(routine));
}

RoutineHandle Behaviour::startCoroutine(std::string_view name, const Value& arg) {
    const TypeInfo* t = typeInfo();
    const MethodInfo* m = nullptr;
    if (t) {
        // A method accepting the argument is preferred; failing that, one found without arguments
        // is used.
        if (!arg.isNull()) m = t->findMethod(name, std::span<const Value>(&arg, 1));
        if (!m) m = t->findMethod(name, {});
    }
    if (!m || !m->returnsRoutine) {
        world().log().error("Coroutine '" + std::string(name) + "' couldn't be started: " +
                            (t ? t->name() : std::string("this class")) + " has no such routine.");
        return {};
    }
    // A method without parameters gets no argument, so one given by the caller is dropped.
    std::span<const Value> args =
        m->params.empty() ? std::span<const Value>() : std::span<const Value>(&arg, 1);
    // Tested before invokeRoutine, so a behaviour being destroyed never has its method called.
    if (destroying_) return {};
    // The name is handed over so that stopCoroutine(name) can find this routine later.
    return world().scheduler().start(*this, m->invokeRoutine(static_cast<Object*>(this), args),
                                     std::string(name));
}

void Behaviour::stopCoroutine(RoutineHandle handle) {
    world().scheduler().stop(handle);
}
void Behaviour::stopCoroutine(std::string_view name) {
    if (!name.empty()) world().scheduler().stopOwned(*this, name);
}
void Behaviour::stopAllCoroutines() {
    world().scheduler().stopOwned(*this, {});
}

void Behaviour::reflect(ClassBuilder<Behaviour>& c) {
    c.property("enabled", &Behaviour::enabled, &Behaviour::setEnabled);
}

}  // namespace hv
