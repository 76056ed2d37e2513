#include "platform/anim/Animator.h"

#include "platform/reflect/Registry.h"

namespace hv {

namespace {

template <class M>
typename M::mapped_type lookup(const M& map, const std::string& name) {
    auto it = map.find(name);
    return it == map.end() ? typename M::mapped_type{} : it->second;
}

}  // namespace

void Animator::setTrigger(const std::string& name) {
    triggersSet_[name] = true;
    ++triggerCounts_[name];
    ++triggersFired_;
    lastTrigger_ = name;
}

void Animator::resetTrigger(const std::string& name) {
    triggersSet_[name] = false;
}

bool Animator::isTriggerSet(const std::string& name) const {
    return lookup(triggersSet_, name);
}

int32_t Animator::triggerCount(const std::string& name) const {
    return lookup(triggerCounts_, name);
}

bool Animator::getBool(const std::string& name) const {
    return lookup(bools_, name);
}

float Animator::getFloat(const std::string& name) const {
    return lookup(floats_, name);
}

int32_t Animator::getInteger(const std::string& name) const {
    return lookup(ints_, name);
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
        .method("GetInteger", &Animator::getInteger);
}

}  // namespace hv
