/*
 * Creates, layers and removes the copies of one side, going through the network in an online
 * battle and through the world otherwise. spawn writes the side into the spawn data, and
 * takeSpawnedSide reads it back on the receiving devices, so both depend on the layer staying in
 * the first slot.
 */
#include "units/SideSpawn.h"

#include "battle/AttackContext.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/services/Network.h"
#include "platform/services/NetworkView.h"
#include "rules/GameNames.h"

namespace game::side {

int32_t mirrored(int32_t layer) {
    if (layer == layer::Player) return layer::Enemy;
    if (layer == layer::Enemy) return layer::Player;
    return layer;
}

bool isSideLayer(int32_t layer) {
    return layer == layer::Player || layer == layer::Enemy;
}

void setTreeLayer(hv::GameObject& root, int32_t layer) {
    root.setLayer(layer);
    for (hv::GameObject* child : root.children())
        setTreeLayer(*child, layer);
}

hv::GameObject* spawn(hv::World& world, std::string_view templateName, hv::Vec3 position, hv::Quat rotation,
                      int32_t layer, std::vector<hv::Value> extra) {
    hv::GameObject* copy = nullptr;
    hv::Network* net = hv::Network::of(world);
    // An online battle without a network object falls through to the local copy below.
    if (commander::isOnlineBattle(world) && net) {
        std::vector<hv::Value> data;
        data.reserve(extra.size() + 1);
        // The layer takes slot 0 and moves the extra values up by one: two extras are found at
        // slots 1 and 2 by spawnData.
        data.emplace_back(layer);
        for (hv::Value& v : extra)
            data.push_back(std::move(v));
        copy = net->instantiate(templateName, position, rotation, std::move(data));
    } else if (hv::GameObject* original = world.findTemplate(templateName)) {
        copy = world.instantiate(*original, position, rotation);
    }
    // The spawning device uses the layer as given; only the receivers mirror it.
    if (copy && layer != kKeepLayer) setTreeLayer(*copy, layer);
    return copy;
}

hv::Value spawnData(const hv::GameObject& root, size_t slot) {
    const auto* view = root.getComponent<hv::NetworkView>();
    // With a single stored value, slot 0 is returned and slot 1 already gives a null value.
    if (!view || slot >= view->instantiationData.size()) return {};
    return view->instantiationData[slot];
}

bool spawnedElsewhere(const hv::GameObject& root) {
    const auto* view = root.getComponent<hv::NetworkView>();
    // A view whose id is 0 does not count as spawned by another device, even when it is not marked
    // as owned.
    return view && view->viewId != 0 && !view->isMine();
}

void removeOwned(hv::GameObject& object) {
    hv::World& world = object.world();
    if (!commander::isOnlineBattle(world)) {
        world.destroy(&object);
        return;
    }
    if (!commander::ownedHere(object)) return;
    if (hv::Network* net = hv::Network::of(world)) net->destroy(object);
}

void takeSpawnedSide(hv::GameObject& root) {
    if (!spawnedElsewhere(root)) return;
    const hv::Value v = spawnData(root, kLayerSlot);
    // The type is checked before the number is used. kKeepLayer fails the side test, so such a
    // copy stays on its template's layer.
    if (!v.is(hv::ValueType::Int) || !isSideLayer(v.asInt())) return;
    // The mirror is taken from the sent layer, not from the current one. A copy sent as "Player"
    // therefore ends on "Enemy" however often this runs.
    setTreeLayer(root, mirrored(v.asInt()));
}

}  // namespace game::side
