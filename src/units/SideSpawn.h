// Copies of templates that belong to one side of the battle. A side is a layer, and each device sees
// its own side on "Player" and the other on "Enemy", so the copies of one networked spawn sit on
// mirrored layers: the spawning device passes its layer in the spawn's data, and the other devices'
// copies take the mirror of it when they are created.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Value.h"

namespace hv {
class GameObject;
class World;
}  // namespace hv

namespace game::side {

// Where the spawn's data holds the side; the values after it belong to the spawned components.
inline constexpr size_t kLayerSlot = 0;
// The layer value that keeps the template's layer.
inline constexpr int32_t kKeepLayer = -1;

// "Player" for "Enemy" and the other way round; any other layer stays.
int32_t mirrored(int32_t layer);
// Puts the object and everything below it on the layer.
void setTreeLayer(hv::GameObject& root, int32_t layer);
// True for "Player" and "Enemy".
bool isSideLayer(int32_t layer);

// A copy of the template named `templateName` on the side `layer` (kKeepLayer: the template's own):
// a plain copy of the loaded template in a single-player battle, a networked spawn by name online,
// owned by this device, whose copies on the other devices take the mirrored layer. `extra` travels
// with the spawn after the side. Null (and a log line) when there is no such template.
hv::GameObject* spawn(hv::World& world, std::string_view templateName, hv::Vec3 position, hv::Quat rotation,
                      int32_t layer, std::vector<hv::Value> extra = {});
// On a copy that another device spawned: puts it on the mirror of the side it was spawned on. Does
// nothing for this device's own copies and for copies without a side; safe to call more than once.
void takeSpawnedSide(hv::GameObject& root);
// The value at `slot` of the spawn data of this copy's network identity; null when there is none.
hv::Value spawnData(const hv::GameObject& root, size_t slot);
// Removes the object: destroyed in a single-player battle; online only the device that owns it removes
// it, from every device, and elsewhere nothing happens.
void removeOwned(hv::GameObject& object);
// True for a copy that another device of the room spawned.
bool spawnedElsewhere(const hv::GameObject& root);

}  // namespace game::side
