// Shows which of four normal-attack kinds the commander uses: exactly one mark, chosen by the
// commander's hero id, or none for ranged and magic heroes.
#pragma once

#include <string_view>

#include "platform/core/Behaviour.h"
#include "platform/core/Ref.h"

namespace game {

class NormalAttackCtrl : public hv::Behaviour {
public:
    hv::Ref<hv::GameObject> slash;
    hv::Ref<hv::GameObject> kick;
    hv::Ref<hv::GameObject> punch;
    hv::Ref<hv::GameObject> blade;

    enum class Kind { None, Blade, Punch, Slash, Kick };
    // The mark for a commander object of that name (tested in the game's order by "contains").
    static Kind kindFor(std::string_view commanderName);

    void start() override;

    static void reflect(hv::ClassBuilder<NormalAttackCtrl>& c);
};

}  // namespace game
