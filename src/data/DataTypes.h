// Registration of the save data's reflected classes, and the class names they carry in the
// registry and in the save file.
#pragma once

#include <string_view>

namespace hv {
class Registry;
}

namespace game {

inline constexpr std::string_view kGameDataClass = "DataInfo.GameData";
inline constexpr std::string_view kItemClass = "DataInfo.Item";
inline constexpr std::string_view kItemTypeClass = "DataInfo.Item+ItemType";
inline constexpr std::string_view kItemCalcClass = "DataInfo.Item+ItemCalc";
inline constexpr std::string_view kDataManagerClass = "DataManager";

// Registers Item, GameData and DataManager (after the engine's own classes; before finalize).
void registerDataTypes(hv::Registry& registry);

}  // namespace game
