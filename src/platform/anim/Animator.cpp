/*
 * Keeps all parameters in one list, looked up by name and kind together. Writers go through param,
 * which adds a missing entry, while readers go through find, which adds nothing, so asking for an
 * unknown name gives false or 0 and leaves the list as it was. Firing a trigger also updates the
 * total and the last name, which are kept apart from the entries.
 */
#include "platform/anim/Animator.h"

#include "platform/reflect/Registry.h"

namespace hv {

Animator::Param& Animator::param(std::string_view name, Kind kind) {
    for (Param& p : params_)
        if (p.kind == kind && p.name == name) return p;
    // Done once, on the first insert. Past eight entries the vector grows and moves them, so a
    // reference from param holds only until the next insert.
    if (params_.capacity() == 0) params_.reserve(kParamsReserved);
    Param& p = params_.emplace_back();
    p.name.assign(name);
    p.kind = kind;
    return p;
}

const Animator::Param* Animator::find(std::string_view name, Kind kind) const {
    for (const Param& p : params_)
        if (p.kind == kind && p.name == name) return &p;
    return nullptr;
}

void Animator::setTrigger(const std::string& name) {
    Param& p = param(name, Kind::Trigger);
    p.flag = true;
    // Counts each firing even while the flag is up: two calls without a reset leave the flag true
    // and the count at 2.
    ++p.count;
    ++triggersFired_;
    lastTrigger_ = name;
}

void Animator::resetTrigger(const std::string& name) {
    // Lowers the flag but keeps the count.
    param(name, Kind::Trigger).flag = false;
}

bool Animator::isTriggerSet(const std::string& name) const {
    const Param* p = find(name, Kind::Trigger);
    return p && p->flag;
}

int32_t Animator::triggerCount(const std::string& name) const {
    const Param* p = find(name, Kind::Trigger);
    return p ? p->count : 0;
}

bool Animator::getBool(const std::string& name) const {
    const Param* p = find(name, Kind::Bool);
    return p && p->flag;
}

float Animator::getFloat(const std::string& name) const {
    const Param* p = find(name, Kind::Float);
    return p ? p->number : 0;
}

int32_t Animator::getInteger(const std::string& name) const {
    const Param* p = find(name, Kind::Integer);
    return p ? p->count : 0;
}

void Animator::reflect(ClassBuilder<Animator>& c) {
    c.field("controller", &Animator::controller)
        .property("triggersFired", &Animator::triggersFired)
        .property("lastTrigger", &Animator::lastTrigger)
        .method("SetTrigger", &Animator::setTrigger)
        .method("ResetTrigger", &Animator::resetTrigger)
        .method("IsTriggerSet", &Animator::isTriggerSet)
        .method("triggerCount", &Animator::triggerCount)
        .method("SetBool", &Animator::setBool)
        .method("GetBool", &Animator::getBool)
        .method("SetFloat", &Animator::setFloat)
        .method("GetFloat", &Animator::getFloat)
        .method("SetInteger", &Animator::setInteger)
        .method("GetInteger", &Animator::getInteger)
        .keep(&Animator::params_);
}

}  // namespace hv
