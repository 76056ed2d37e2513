// What the engine layer is told about this game: the data folder's name, the multiplayer
// application id and game version, the languages and the start-up language rule.
#pragma once

#include "platform/core/ProductInfo.h"

namespace game {

hv::ProductInfo gameProduct();

}  // namespace game
