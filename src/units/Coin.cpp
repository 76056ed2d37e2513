/*
 * Pays between half and double its gold, rounded down to whole hundreds.
 */
#include "units/Coin.h"

#include "battle/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/core/Saturating.h"
#include "platform/core/World.h"

namespace game {

void Coin::Use(hv::GameObject& /*target*/) {
    const int32_t low = gold / 2;
    const int32_t high = hv::sat::mul(gold, 2);  // the amount is scene data
    // An amount of 0 leaves no range to draw from, so low is used. With 500 the draw starts at
    // 250, and a draw of 437 pays 400.
    const int32_t drawn = high > low ? world().random().range(low, high) : low;
    gold = drawn / 100 * 100;
    if (hv::Ref<GameManager> gm = GameManager::instance(world())) gm->Add_Gold(gold);
    world().destroy(&gameObject());
}

void Coin::reflect(hv::ClassBuilder<Coin>& c) {
    c.field("gold", &Coin::gold);
}

}  // namespace game
