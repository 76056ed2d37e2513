/*
 * Finds a weapon's damage on its wielder in two ways: by class name through the registry, or
 * directly through a component type known here. Either way a missing component gives nullopt,
 * leaving the fallback to the caller.
 */
#include "units/WielderDamage.h"

#include "battle/Attack.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"
#include "units/ArrowAttack.h"

namespace game::wielder {

std::optional<float> damageOf(const hv::GameObject& wielder, std::string_view typeName) {
    const hv::TypeInfo* type = wielder.world().registry().find(typeName);
    if (!type) return std::nullopt;
    hv::Component* c = wielder.getComponent(type);
    const hv::FieldInfo* field = type->findField("damage");
    // The getter is checked too, since a field can be registered without one.
    if (!c || !field || !field->get) return std::nullopt;
    float value = 0;
    // A field whose value does not convert to a float counts as absent, not as zero.
    if (!field->get(static_cast<const hv::Object*>(c)).toFloat(value)) return std::nullopt;
    return value;
}

std::optional<float> attackDamage(const hv::GameObject& wielder) {
    if (auto* a = wielder.getComponent<Attack>()) return a->damage;
    return std::nullopt;
}

std::optional<float> archerDamage(const hv::GameObject& wielder) {
    if (auto* a = wielder.getComponent<ArrowAttack>()) return a->damage;
    return std::nullopt;
}

}  // namespace game::wielder
