// The damage a wielder's weapon deals, read from the component that carries it: the hero's attack,
// the stage archer, or a soldier (whose classes are reached through the registry by name, so a
// weapon works on any wielder that declares a `damage` field).
#pragma once

#include <optional>
#include <string_view>

namespace hv {
class GameObject;
}

namespace game::wielder {

inline constexpr std::string_view kSpawnedSoldier = "EnemyMulti";
inline constexpr std::string_view kPlacedSoldier = "Enemy";

// The `damage` field of the wielder's first component of the reflected class `typeName`; nothing when
// it has no such component.
std::optional<float> damageOf(const hv::GameObject& wielder, std::string_view typeName);
// The hero's `Attack.damage`.
std::optional<float> attackDamage(const hv::GameObject& wielder);
// The stage archer's `ArrowAttack.damage`.
std::optional<float> archerDamage(const hv::GameObject& wielder);

}  // namespace game::wielder
