/*
 * Picks one of four attack kinds from the name of the player character's object and leaves at most
 * one mark object active. When it starts, it asks the game manager for the character, turns the
 * name into a kind, and sets all four marks from that one result, so marks left on in the scene
 * are switched off as well.
 */
#include "battle/NormalAttackCtrl.h"

#include <array>
#include <utility>

#include "battle/GameManager.h"
#include "platform/core/World.h"
#include "platform/reflect/Registry.h"

namespace game {

NormalAttackCtrl::Kind NormalAttackCtrl::kindFor(std::string_view name) {
    // The game's own order of tests; the first id the name contains wins.
    static constexpr std::array<std::pair<std::string_view, Kind>, 13> kMarks{{
        {"GaunYu", Kind::Blade},
        {"CaoCao", Kind::Blade},
        {"SonShangHyang", Kind::Blade},
        {"SonGuan", Kind::Blade},
        {"ZhangBi", Kind::Punch},
        {"JunWei", Kind::Punch},
        {"SaMaYi", Kind::Punch},
        {"ZhoWoon", Kind::Slash},
        {"YuPo", Kind::Slash},
        {"HwangGae", Kind::Slash},
        {"RyuBi", Kind::Kick},
        {"HuJeo", Kind::Kick},
        {"JooYu", Kind::Kick},
    }};
    // The id may stand anywhere in the name, with other text around it: "RyuBi(Clone)" still gives
    // Kick. Upper and lower case must match.
    for (const auto& [id, kind] : kMarks)
        if (name.find(id) != std::string_view::npos) return kind;
    return Kind::None;
}

void NormalAttackCtrl::start() {
    // None stays when the manager or its character is absent, and all four marks are then hidden.
    Kind kind = Kind::None;
    if (auto gm = GameManager::instance(world()); gm && gm->playerCharacter)
        kind = kindFor(gm->playerCharacter->name());
    auto show = [](const hv::Ref<hv::GameObject>& mark, bool on) {
        if (mark) mark->setActive(on);
    };
    show(blade, kind == Kind::Blade);
    show(punch, kind == Kind::Punch);
    show(slash, kind == Kind::Slash);
    show(kick, kind == Kind::Kick);
}

void NormalAttackCtrl::reflect(hv::ClassBuilder<NormalAttackCtrl>& c) {
    c.field("slash", &NormalAttackCtrl::slash)
        .field("kick", &NormalAttackCtrl::kick)
        .field("punch", &NormalAttackCtrl::punch)
        .field("blade", &NormalAttackCtrl::blade);
}

}  // namespace game
